// The host's activity: the natives it may call when its own screens ask to leave, to start
// again after a game or to replay.
package com.brastovel.quorrin;

public class Vantreo {
    static {
        org.stage.lib.StageRenderer.loadLibrary();
    }

    public native void exitGame();
    public native void gameOver();
    public native void replay();
}
