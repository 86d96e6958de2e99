// The promotion wall and the sticker ad of the host.
package com.brastovel.quorrin;

public final class AdsManager {
    private AdsManager() {}

    public static void showMobileCoreWall(int kind) {
        HostLog.record("showMobileCoreWall(" + kind + ")");
    }

    public static void showMobileCoreStickeez() {
        HostLog.record("showMobileCoreStickeez");
    }
}
