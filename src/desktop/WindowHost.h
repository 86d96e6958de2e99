// The desktop host in a window: it plays the part of the phone's host application. It owns the
// window, launches the game with the window's pixel size, gives the GL view the new frame size
// and the design resolution again after a resize, runs frames of 1/60 s with a capped
// catch-up, turns the mouse into one touch, the keyboard and game controllers into the game's
// keys (Escape, Backspace and the pad's B fall back to the back key when no screen uses
// them), and treats minimising as going to the background. F11 toggles full screen; losing
// the focus during play pauses the game; the window's size and place are kept in the
// settings store for the next start.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "host/Options.h"
#include "platform/Layer.h"

struct SDL_Window;
union SDL_Event;
struct _SDL_GameController;

namespace stage {
class Renderer;
}

namespace desktop {

class FirstScreen;

// Settings-store keys of the window's place and size (the desktop's own keys).
extern const char* const kWindowXKey;
extern const char* const kWindowYKey;
extern const char* const kWindowWidthKey;
extern const char* const kWindowHeightKey;

// One window and the game in it. run() is the whole program; tests open() it on SDL's dummy
// video driver, push events and step frames themselves.
class WindowHost {
public:
    explicit WindowHost(const host::Options& options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Window, renderer and the game's launch; false (with a console line) when there is no
    // display. The sound device opens after the first frame, or at the first sound before it.
    bool open();
    int run();                                     // open(), then frames until the end
    void handle(const SDL_Event& event);
    void pumpEvents();                             // handles every queued event
    void frames(int n);                            // n frames of 1/60 s
    void toggleFullscreen();
    void saveGeometry();                           // the windowed place and size, to the store

    bool quitRequested() const { return m_quit; }
    bool isBackground() const { return m_background; }
    bool isFullscreen() const { return m_fullscreen; }
    SDL_Window* window() const { return m_window; }

private:
    bool createWindow(FirstScreen& first);
    void afterFirstFrame();
    void pixelSize(int& w, int& h) const;
    void resized();
    void rememberWindowed();
    void touch(int phase, int windowX, int windowY);
    void cancelTouch();
    void toBackground();
    void toForeground();
    void focusLost();
    void keyDown(stage::Key key);
    void keyUp(stage::Key key);
    void releaseKeys();
    void addController(int deviceIndex);
    void removeController(int instanceId);

    const host::Options& m_options;
    SDL_Window* m_window = nullptr;
    std::unique_ptr<stage::Renderer> m_renderer;
    std::map<int, _SDL_GameController*> m_controllers;   // by joystick instance id
    std::set<stage::Key> m_heldKeys;               // pressed and not yet released
    bool m_quit = false;
    bool m_background = false;
    bool m_touchDown = false;
    bool m_videoStarted = false;
    bool m_controllersStarted = false;           // looked for after the first frame
    bool m_fullscreen = false;
    int m_windowedX = 0, m_windowedY = 0, m_windowedW = 0, m_windowedH = 0;
    bool m_windowedKnown = false;
};

// Plays in a window until it is closed or the game ends. Returns the exit status; without a
// display, prints how to play headless or under xvfb-run and returns non-zero.
int runWindow(const host::Options& options);

}  // namespace desktop
