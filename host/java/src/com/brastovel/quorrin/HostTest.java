// Drives the game library through its natives in a real JVM, as the phone's host would, and
// checks the calls that come back. The frame is 720 × 1280 pixels, so a design point (x, y)
// is the pixel (x, 1280 − y).
//
// Usage: HostTest main | exit-title | exit-game | exit-paused
package com.brastovel.quorrin;

import org.stage.lib.StageRenderer;

public final class HostTest {
    private static final int W = 720, H = 1280;
    private static int failures = 0;

    private HostTest() {}

    private static void frames(int n) {
        for (int i = 0; i < n; ++i) StageRenderer.nativeRender();
    }

    // A touch at a design point: down, one frame, up, one frame.
    private static void tap(float x, float y) {
        StageRenderer.nativeTouchesBegin(1, x, H - y);
        frames(1);
        StageRenderer.nativeTouchesEnd(1, x, H - y);
        frames(1);
    }

    private static void back() {
        StageRenderer.nativeKeyBack();
        frames(1);
    }

    private static void check(boolean ok, String what) {
        if (ok) {
            System.out.println("ok   " + what);
        } else {
            System.out.println("FAIL " + what + "   calls: " + HostLog.snapshot());
            ++failures;
        }
    }

    private static void checkCount(String call, int expected, String what) {
        int n = HostLog.count(call);
        check(n == expected, what + " (" + call + " x" + n + ", expected " + expected + ")");
    }

    // The countdown takes 4.65 s; 300 frames are 5 s.
    private static final int COUNTDOWN = 300;
    // The pause menu's buttons take 1 s to slide in.
    private static final int MENU_IN = 70;

    private static void mainRun() {
        final String stickeez = "showMobileCoreStickeez";
        final String wall = "showMobileCoreWall(1)";
        final String board = "openLeaderBoard";
        final String url = "openURL(market://details?id=com.brastovel.quorrin)";

        StageRenderer.nativeInit(W, H);
        frames(150);                               // the big buttons have flown in
        checkCount(stickeez, 1, "the title's set-up shows the sticker ad");

        tap(360, 640);
        checkCount(board, 1, "the leaderboard button opens the leaderboard");
        tap(550, 220);
        checkCount(wall, 1, "the more-games button shows the promotion wall");

        tap(80, 220);                              // rate popup
        frames(60);
        tap(500, 490);
        checkCount(url, 1, "the rate popup's yes button opens the store link");
        tap(500, 490);
        checkCount(url, 2, "a second yes opens it again; the popup stays");
        tap(360, 640);
        checkCount(board, 1, "title buttons are inert under the rate popup");
        back();                                    // closes the rate popup
        frames(30);
        tap(360, 640);
        checkCount(board, 2, "after the back key closed it the title answers again");

        back();                                    // exit popup
        frames(60);
        tap(500, 540);
        checkCount(wall, 2, "the exit popup's yes button shows the promotion wall");
        tap(360, 640);
        tap(550, 220);
        checkCount(board, 2, "the leaderboard button is silent under the exit popup");
        checkCount(wall, 2, "the more-games button is silent under the exit popup");
        back();
        frames(30);

        Game game = new Game();
        int[][] scores = {{1, 1234}, {2, 567}, {3, 350}, {4, 40}, {0, 0}, {5, 0}, {-1, 0}, {7, 0}};
        for (int[] c : scores)
            check(game.getScore(c[0]) == c[1], "getScore(" + c[0] + ") == " + c[1] + " (got " + game.getScore(c[0]) + ")");

        StageRenderer.nativeInit(W, H);            // the GL context was made again
        frames(10);
        checkCount(stickeez, 1, "a second renderer initialisation keeps the title");
        StageRenderer.nativeOnPause();
        frames(10);
        StageRenderer.nativeOnResume();
        frames(10);

        Vantreo host = new Vantreo();
        host.replay();                             // no game on screen
        frames(10);
        checkCount(stickeez, 1, "replay with no game on screen leaves the title");
        tap(360, 640);
        checkCount(board, 3, "the title still answers after replay");

        host.gameOver();                           // no game yet: a Classic game starts
        frames(10);
        host.replay();                             // a game in its countdown, no pause menu
        frames(COUNTDOWN);
        back();                                    // the first game opened the help: close it
        frames(5);
        back();                                    // the pause menu
        frames(MENU_IN);
        host.replay();                             // a game with its pause menu open
        frames(COUNTDOWN);
        back();
        frames(MENU_IN);
        host.gameOver();                           // the pause menu open again
        frames(COUNTDOWN);
        back();
        frames(MENU_IN);
        checkCount(stickeez, 1, "no title has been set up during the games");
        tap(360, 390);                             // the pause menu's main button
        frames(10);
        checkCount(stickeez, 2, "the pause menu of the last game leads back to the title");

        host.exitGame();
        frames(5);
    }

    // exitGame in one state, then a few more frames: nothing may crash.
    private static void exitRun(String state) {
        Vantreo host = new Vantreo();
        StageRenderer.nativeInit(W, H);
        frames(60);
        if (!state.equals("exit-title")) {
            host.gameOver();
            frames(COUNTDOWN);
        }
        if (state.equals("exit-paused")) {
            back();                                // help of the first game
            frames(5);
            back();                                // pause menu
            frames(MENU_IN);
            host.replay();                         // and once more, to leave a fresh game paused
            frames(COUNTDOWN);
            back();
            frames(MENU_IN);
        }
        host.exitGame();
        frames(5);
        host.replay();
        host.gameOver();
        frames(5);
        check(true, "exitGame in state " + state);
    }

    public static void main(String[] args) {
        String mode = args.length > 0 ? args[0] : "main";
        if (mode.equals("main")) {
            mainRun();
        } else if (mode.startsWith("exit-")) {
            exitRun(mode);
        } else {
            System.out.println("unknown mode " + mode);
            System.exit(2);
        }
        System.out.println(failures == 0 ? "PASS" : failures + " FAILED");
        System.exit(failures == 0 ? 0 : 1);
    }
}
