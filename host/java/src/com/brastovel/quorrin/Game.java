// The host's game class: opens links for the game, and asks it for leaderboard scores.
package com.brastovel.quorrin;

public class Game {
    static {
        org.stage.lib.StageRenderer.loadLibrary();
    }

    public static void openURL(String url) {
        HostLog.record("openURL(" + url + ")");
    }

    // 1 Classic best, 2 Challenge best, 3 and 4 the Adventure world totals; anything else 0.
    public native int getScore(int type);
}
