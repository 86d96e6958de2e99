// The platform's renderer: the host's render thread calls these to start the game, draw its
// frames and hand it touches, the back key and the life-cycle.
package org.stage.lib;

public final class StageRenderer {
    private static boolean loaded = false;

    private StageRenderer() {}

    // Loads libquorrin once (from java.library.path).
    public static synchronized void loadLibrary() {
        if (!loaded) {
            System.loadLibrary("quorrin");
            loaded = true;
        }
    }

    static {
        loadLibrary();
    }

    public static native void nativeInit(int width, int height);
    public static native void nativeRender();
    public static native void nativeOnPause();
    public static native void nativeOnResume();
    public static native void nativeTouchesBegin(int id, float x, float y);
    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);
    public static native void nativeTouchesEnd(int id, float x, float y);
    public static native void nativeKeyBack();
}
