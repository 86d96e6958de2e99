// The browser host: it plays the part of the phone's host application in a page. It owns the
// canvas, launches the game with the canvas's pixel size, runs frames of 1/60 s with a capped
// catch-up from the browser's animation frames, turns every finger into its own touch (and the
// mouse into one), the keyboard into the game's keys as the desktop does, and a hidden page
// into the game's background, and so a game the page covers (a phone turned on its side).
//
// The canvas: it fills the viewport when the viewport stands upright, whatever its shape; a
// viewport lying on its side gets an upright canvas in its middle, between bars. Its backing
// store is its CSS size times the device's pixel ratio, and the game draws all of it. The page
// reads the safe-area insets (Module.safeAreaInsets, see shell.js); the host hands the view
// the backing store's size and those insets, and the view's rule does the rest (GLView.h).
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "host/FrameClock.h"
#include "platform/Layer.h"

#include <SDL_events.h>

struct SDL_Window;

namespace stage {
class Renderer;
}

namespace web {

// The canvas's place in the viewport, in CSS pixels: the whole viewport when it stands
// upright, else an upright strip of the design's shape centred between bars.
struct CanvasPlace {
    double left = 0, top = 0, width = 0, height = 0;
};
CanvasPlace placeCanvas(double viewportWidth, double viewportHeight);

// The backing store's size for a CSS size and a pixel ratio (at least one pixel each way).
void backingSize(double cssWidth, double cssHeight, double pixelRatio, int& width, int& height);

// Safe-area insets: the edges of a screen or canvas under a notch, rounded corners or a
// gesture bar.
struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
};

// The viewport's insets (CSS pixels) as insets of the canvas placed in it, in pixels of its
// backing store: only the part of an inset that reaches over the canvas counts.
Insets canvasInsets(const CanvasPlace& place, double viewportWidth, double viewportHeight, const Insets& viewport,
                    int backingWidth, int backingHeight);

class WebHost {
public:
    WebHost();
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    bool open();                                   // canvas, renderer, sound, the game's launch
    void start();                                  // frames from the browser's animation frames
    void animationFrame();                         // one animation frame of the browser
    void handle(const SDL_Event& event);

    void backKey();                                // the page's history handler
    bool unlockAudio();                            // the first gesture: the sound device
    void toBackground();
    void toForeground();
    void setHidden(bool hidden);                   // the page's visibility
    void setCovered(bool covered);                 // the page covers the game (a turned phone)
    // The rest of the game's files has arrived; the touches, keys and backs held until then
    // are handed over in their order.
    void filesArrived();
    bool holdsInput() const { return m_holdInput; }
    long frameCount() const { return m_frames; }
    stage::Renderer* renderer() const { return m_renderer.get(); }

    static WebHost* instance();                    // the running host, or null

private:
    void followCanvas();                           // the viewport's size and pixel ratio, now
    void followTouchSize();                        // the buttons' touch areas for that size
    void touch(int phase, long long id, float x, float y);  // x, y in backing pixels
    void cancelTouches();
    void keyDown(stage::Key key);
    void keyUp(stage::Key key);
    void releaseKeys();
    void runFrames(int n);
    static bool tookLong(double sinceMs);
    void deferSteps(double lastTime);
    static bool isInput(const SDL_Event& event);

    SDL_Window* m_window = nullptr;
    std::unique_ptr<stage::Renderer> m_renderer;
    host::FrameClock m_clock;
    double m_lastTime = -1;                        // ms, of the last animation frame that did not defer its steps
    bool m_deferredSteps = false;                  // the last animation frame left its steps to this one
    std::set<long long> m_fingers;                 // down and not yet up
    std::set<stage::Key> m_heldKeys;
    bool m_mouseDown = false;
    bool m_background = false;
    bool m_hidden = false;                         // the background is either of these
    bool m_covered = false;
    // While the page still fetches the files beyond the title's, the player's input waits: a
    // screen it would open could not find its pictures.
    bool m_holdInput = false;
    std::vector<SDL_Event> m_heldEvents;
    int m_heldBacks = 0;
    bool m_firstFrameDrawn = false;               // the title's first frame went to the browser
    bool m_firstFrameTold = false;                // and the page was told it is on the screen
    bool m_exitTold = false;
    long m_frames = 0;
    int m_width = 0, m_height = 0;                 // the backing store
    Insets m_insets;                               // of the canvas, backing pixels, as the view has them
    double m_ratio = 0, m_viewWidth = 0, m_viewHeight = 0;   // what the canvas was sized for
    Insets m_viewInsets;                           // the viewport's, CSS pixels
};

}  // namespace web
