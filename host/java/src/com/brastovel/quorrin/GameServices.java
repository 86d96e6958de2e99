// The leaderboard service of the host.
package com.brastovel.quorrin;

public final class GameServices {
    private GameServices() {}

    public static void openLeaderBoard() {
        HostLog.record("openLeaderBoard");
    }
}
