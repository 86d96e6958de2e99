#include "desktop/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/AudioLog.h"
#include "desktop/ReplayFiles.h"
#include "desktop/StartupTrace.h"
#include "host/FrameClock.h"
#include "host/KeyMapping.h"
#include "host/ScreenCover.h"
#include "platform/Application.h"
#include "platform/AudioEngine.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/Renderer.h"
#include "platform/Texture2D.h"
#include "platform/TextInput.h"
#include "platform/TouchDispatcher.h"
#include "platform/UserDefault.h"
#include "play/GamePlayLayer.h"
#include "screens/AppEntry.h"

namespace desktop {

const char* const kWindowXKey = "desktop_window_x";
const char* const kWindowYKey = "desktop_window_y";
const char* const kWindowWidthKey = "desktop_window_w";
const char* const kWindowHeightKey = "desktop_window_h";

namespace {

constexpr float kDesignWidth = 720, kDesignHeight = 1280;
constexpr int kUnset = INT_MIN;                    // no place stored yet

// One line: what is wrong, and the two ways to play without a display.
void noDisplay(const char* what, const std::string& detail) {
    std::fprintf(stderr,
                 "quorrin: %s (%s); to play a script without a window: quorrin --headless --script FILE; "
                 "on a virtual display: xvfb-run -s '-screen 0 1280x1024x24' ./run.sh\n",
                 what, detail.c_str());
}
void noDisplay(const char* what) { noDisplay(what, SDL_GetError()); }

bool nonEmpty(const char* text) { return text && *text; }

// SDL's video drivers that draw into memory or nowhere.
bool showsNothing(const char* driver) {
    if (!driver) return true;
    const std::string name = driver;
    return name == "offscreen" || name == "dummy" || name == "evdev";
}

// A stored place is used only while some display still shows a good part of the window.
bool placeIsVisible(int x, int y, int w, int h) {
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        const SDL_Rect window{x, y, w, h};
        SDL_Rect common;
        if (SDL_IntersectRect(&bounds, &window, &common) && common.w >= 64 && common.h >= 64) return true;
    }
    return false;
}

stage::KeypadDispatcher* keypad() { return stage::Director::getInstance()->getKeypadDispatcher(); }

// --size wins; else the size of the last session; else the default.
void windowSize(const host::Options& options, stage::UserDefault* store, int& w, int& h) {
    w = host::kDefaultWindowWidth;
    h = host::kDefaultWindowHeight;
    if (options.width && options.height) {
        w = options.width;
        h = options.height;
        return;
    }
    const int sw = store->getIntegerForKey(kWindowWidthKey, 0);
    const int sh = store->getIntegerForKey(kWindowHeightKey, 0);
    auto fits = [](int side) { return side >= host::kMinFrameSide && side <= host::kMaxFrameSide; };
    if (fits(sw) && fits(sh)) {
        w = sw;
        h = sh;
    }
}

}  // namespace

// ---- the first screen, made beside the window ---------------------------------------------

// While SDL connects to the display and makes the window (some tens of milliseconds, most of
// them waiting), a thread of its own opens the store, launches the game at the window's size
// and reads the pictures of the title's first frame into memory. The sound device is held
// meanwhile: a sound asked there plays once the first frame is shown. Only the game and files
// are touched there, never SDL's video or sound. The window waits for the store where it
// reads its last size and place, and for the rest before the first frame.
// A later window in the same process (tests) finds the game launched: there only the size is
// chosen ahead, and the game is told of its new graphics context once the window is made.
class FirstScreen {
public:
    explicit FirstScreen(const host::Options& options)
        : m_launch(!stage::Director::getInstance()->getOpenGLView()) {
        m_thread = std::thread([this, &options] { make(options); });
    }
    bool launched() const { return m_launch; }
    ~FirstScreen() { finish(); }

    // The store is open and the window's size chosen (the size the game is launched at).
    void waitForSize(int& w, int& h) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_sized; });
        w = m_width;
        h = m_height;
    }
    // Waits for the rest; the pictures read go to the renderer (those not read are read as
    // usual when first drawn).
    void finish(stage::Renderer* renderer = nullptr) {
        if (m_thread.joinable()) m_thread.join();
        for (size_t i = 0; i < m_pictures.size(); ++i) {
            if (renderer) m_pictures[i]->uploadPixels(*renderer, m_pixels[i]);
            else stage::Texture2D::freePixels(m_pixels[i]);
            m_pictures[i]->release();
        }
        m_pictures.clear();
        m_pixels.clear();
    }

private:
    void make(const host::Options& options) {
        int w, h;
        windowSize(options, stage::UserDefault::getInstance(), w, h);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_width = w;
            m_height = h;
            m_sized = true;
        }
        m_changed.notify_all();
        startupMark("store-open");
        if (!m_launch) return;
        appInit(w, h);
        startupMark("app-init");
        if (stage::Scene* scene = stage::Director::getInstance()->getRunningScene()) {
            m_pictures = stage::Renderer::picturesToRead(*scene);
            m_pixels.assign(m_pictures.size(), nullptr);
            readPictures();
        }
        startupMark("pictures-read");
        SDL_TLSCleanup();                          // SDL's error text of this thread
    }

    // Side by side, as a frame reads its new pictures.
    void readPictures() {
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i; (i = next++) < m_pictures.size();) m_pixels[i] = m_pictures[i]->readPixels();
            SDL_TLSCleanup();
        };
        std::vector<std::thread> helpers;
        for (size_t i = 1; i < std::min<size_t>(m_pictures.size(), 3); ++i) helpers.emplace_back(work);
        work();
        for (std::thread& t : helpers) t.join();
    }

    const bool m_launch;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_sized = false;
    int m_width = 0, m_height = 0;
    std::vector<stage::Texture2D*> m_pictures;     // retained
    std::vector<void*> m_pixels;                   // each one's pixels, or null
};

WindowHost::WindowHost(const host::Options& options) : m_options(options) {}

WindowHost::~WindowHost() {
    if (m_window) saveGeometry();
    stage::Director* director = stage::Director::getInstance();
    if (director->getRenderer() == m_renderer.get()) director->setRenderer(nullptr);
    m_renderer.reset();
    for (auto& [id, controller] : m_controllers) SDL_GameControllerClose(controller);
    m_controllers.clear();
    if (m_window) SDL_DestroyWindow(m_window);
    stage::AudioEngine::getInstance()->closeDevice();
    if (m_videoStarted) SDL_Quit();   // also lets go of the desktop bus and the video driver
}

bool WindowHost::createWindow(FirstScreen& first) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        noDisplay("no display found");
        return false;
    }
    startupMark("video-init");
    m_videoStarted = true;
    // Without a display SDL falls back to a driver that shows nothing: a game nobody sees
    // would run for ever. Only a driver asked for by name (tests, tools) may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (showsNothing(driver) && !nonEmpty(SDL_getenv("SDL_VIDEODRIVER"))) {
        noDisplay("no display found", std::string("SDL started only its '") + (driver ? driver : "") +
                                          "' video driver, which shows nothing");
        return false;
    }

    // The size the game was launched at; the place of the last session while a display still
    // shows it, else centred.
    int w, h;
    first.waitForSize(w, h);
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (!(m_options.width && m_options.height)) {
        stage::UserDefault* store = stage::UserDefault::getInstance();
        const int sx = store->getIntegerForKey(kWindowXKey, kUnset);
        const int sy = store->getIntegerForKey(kWindowYKey, kUnset);
        if (sx != kUnset && sy != kUnset && placeIsVisible(sx, sy, w, h)) {
            x = sx;
            y = sy;
        }
    }
    m_window = SDL_CreateWindow("Quorrin", x, y, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        noDisplay("cannot open a window on this display");
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, host::kMinFrameSide, host::kMinFrameSide);
    rememberWindowed();
    m_renderer = stage::Renderer::createForWindow(m_window);
    if (!m_renderer) {
        std::fprintf(stderr, "quorrin: cannot draw into the window (%s)\n", SDL_GetError());
        return false;
    }
    if (m_options.verbose) {
        std::printf("quorrin: renderer %s\n", stage::Renderer::lastWindowChoice().c_str());
        std::fflush(stdout);
    }
    return true;
}

bool WindowHost::open() {
    startupMark("main");
    // The game launched on the first screen's thread may ask for sounds (a game started by
    // --start): they wait for the device, opened here after the first frame.
    stage::AudioEngine::getInstance()->holdDevice();
    FirstScreen first(m_options);
    if (!createWindow(first)) return false;
    startupMark("window-mapped");
    first.finish(m_renderer.get());
    startupMark("first-screen");
    // A window whose pixels are not its size in points (a display scaled up) has the same
    // shape: the view takes the pixel size, the screens' layout stays.
    int w, h;
    pixelSize(w, h);
    if (first.launched()) {
        const stage::Size launched = stage::GLView::getInstance()->getFrameSize();
        if (float(w) != launched.width || float(h) != launched.height) resized();
    }
    // The sound device opens after the first frame, or at once for a sound asked before.
    stage::AudioEngine::getInstance()->openDeviceLater();
    if (!first.launched()) appInit(w, h);
    stage::Director::getInstance()->setRenderer(m_renderer.get());
    // Controllers plugged in before the start arrive as "added" events too.
    return true;
}

void WindowHost::pixelSize(int& w, int& h) const { SDL_GetWindowSizeInPixels(m_window, &w, &h); }

// Screens read the shape of the frame when they are built; the view follows the window. The
// design canvas keeps its proportions at any size (never stretched), and what covered the
// whole window before covers it again (no bars where the old shape ended).
void WindowHost::resized() {
    int w, h;
    pixelSize(w, h);
    if (w <= 0 || h <= 0) return;
    if (m_renderer) m_renderer->resize(w, h);
    if (stage::GLView* view = stage::Director::getInstance()->getOpenGLView()) {
        const stage::Rect before = view->getVisibleRect();
        view->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, stage::ResolutionPolicy::NoBorder);
        host::keepCoveringScreen(before);
    }
}

// The place and size to keep: those of the plain window, not of full screen or a minimised one.
void WindowHost::rememberWindowed() {
    if (!m_window || m_fullscreen) return;
    const Uint32 flags = SDL_GetWindowFlags(m_window);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED)) return;
    int x, y, w, h;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &w, &h);
    if (w < host::kMinFrameSide || h < host::kMinFrameSide) return;
    m_windowedX = x;
    m_windowedY = y;
    m_windowedW = w;
    m_windowedH = h;
    m_windowedKnown = true;
}

void WindowHost::saveGeometry() {
    rememberWindowed();
    if (!m_windowedKnown) return;
    stage::UserDefault* store = stage::UserDefault::getInstance();
    store->setIntegerForKey(kWindowXKey, m_windowedX);
    store->setIntegerForKey(kWindowYKey, m_windowedY);
    store->setIntegerForKey(kWindowWidthKey, std::min(m_windowedW, host::kMaxFrameSide));
    store->setIntegerForKey(kWindowHeightKey, std::min(m_windowedH, host::kMaxFrameSide));
}

void WindowHost::toggleFullscreen() {
    if (!m_window) return;
    if (!m_fullscreen) rememberWindowed();
    const bool on = !m_fullscreen;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        std::fprintf(stderr, "quorrin: cannot switch full screen (%s)\n", SDL_GetError());
        return;
    }
    m_fullscreen = on;
    resized();
}

void WindowHost::touch(int phase, int windowX, int windowY) {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!view) return;
    int ww, wh, pw, ph;
    SDL_GetWindowSize(m_window, &ww, &wh);
    pixelSize(pw, ph);
    float sx = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1;
    float sy = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1;
    intptr_t ids[1] = {0};
    float xs[1] = {static_cast<float>(windowX) * sx};
    float ys[1] = {static_cast<float>(windowY) * sy};
    switch (phase) {
        case 0: view->handleTouchesBegin(1, ids, xs, ys); break;
        case 1: view->handleTouchesMove(1, ids, xs, ys); break;
        case 2: view->handleTouchesEnd(1, ids, xs, ys); break;
        default: view->handleTouchesCancel(1, ids, xs, ys); break;
    }
}

void WindowHost::cancelTouch() {
    if (!m_touchDown) return;
    m_touchDown = false;
    int x, y;
    SDL_GetMouseState(&x, &y);
    touch(3, x, y);
}

void WindowHost::toBackground() {
    if (m_background) return;
    cancelTouch();
    releaseKeys();
    m_background = true;
    if (stage::Application* app = stage::Application::getInstance()) app->applicationDidEnterBackground();
}

void WindowHost::toForeground() {
    if (!m_background) return;
    m_background = false;
    if (stage::Application* app = stage::Application::getInstance()) app->applicationWillEnterForeground();
}

// Whatever was held is let go, and a game in play pauses as its pause button would.
void WindowHost::focusLost() {
    cancelTouch();
    releaseKeys();
    if (GamePlayLayer* play = GamePlayLayer::gamePlayLayer) play->pauseForFocusLoss();
}

// A key no screen takes that means "back" on a phone goes to the back key.
void WindowHost::keyDown(stage::Key key) {
    if (key == stage::Key::Unknown || m_background) return;
    if (stage::TextInput::keyPressed(key)) return;  // a name being typed takes the keys
    if (!m_heldKeys.insert(key).second) return;    // already down (two pads, key and pad)
    const bool used = keypad()->dispatchKeyPressed(key);
    if (!used && (key == stage::Key::Escape || key == stage::Key::Backspace || key == stage::Key::PadB))
        keypad()->dispatchBackKey();
}

void WindowHost::keyUp(stage::Key key) {
    if (m_heldKeys.erase(key)) keypad()->dispatchKeyReleased(key);
}

void WindowHost::releaseKeys() {
    std::set<stage::Key> held;
    held.swap(m_heldKeys);
    for (stage::Key key : held) keypad()->dispatchKeyReleased(key);
}

void WindowHost::addController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (m_controllers.count(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    m_controllers[id] = controller;
}

void WindowHost::removeController(int instanceId) {
    auto it = m_controllers.find(instanceId);
    if (it == m_controllers.end()) return;
    SDL_GameControllerClose(it->second);
    m_controllers.erase(it);
}

void WindowHost::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: m_quit = true; break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: m_quit = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    resized();
                    rememberWindowed();
                    break;
                case SDL_WINDOWEVENT_MOVED: rememberWindowed(); break;
                // What the screen showed of the window is gone: the next frame goes out whole.
                case SDL_WINDOWEVENT_EXPOSED:
                    if (m_renderer) m_renderer->invalidate();
                    break;
                // Queued events may be stale (a window is briefly hidden while it is made):
                // the window's flags now say whether it can be seen.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) toBackground();
                    else toForeground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: focusLost(); break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && !m_touchDown && !m_background) {
                m_touchDown = true;
                touch(0, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_touchDown) touch(1, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && m_touchDown) {
                m_touchDown = false;
                touch(2, event.button.x, event.button.y);
            }
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat) break;           // the game repeats held keys itself
            if (event.key.keysym.sym == SDLK_F11) {
                toggleFullscreen();
                break;
            }
            keyDown(host::keyForKeycode(event.key.keysym.sym));
            break;
        case SDL_KEYUP: keyUp(host::keyForKeycode(event.key.keysym.sym)); break;
        case SDL_TEXTINPUT: stage::TextInput::typed(event.text.text); break;
        case SDL_CONTROLLERDEVICEADDED: addController(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: removeController(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (m_controllers.count(event.cbutton.which)) keyDown(host::keyForPadButton(event.cbutton.button));
            break;
        case SDL_CONTROLLERBUTTONUP:
            if (m_controllers.count(event.cbutton.which)) keyUp(host::keyForPadButton(event.cbutton.button));
            break;
        default: break;
    }
}

void WindowHost::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void WindowHost::frames(int n) {
    stage::Director* director = stage::Director::getInstance();
    for (int i = 0; i < n && !director->isEnded(); ++i) {
        director->mainLoop(static_cast<float>(host::FrameClock::kStep));
        startupMark("first-frame");
        if (m_renderer && director->getRenderer() == m_renderer.get()) frameDrawn(m_renderer->lastFramePresented());
        afterFirstFrame();
    }
}

void WindowHost::afterFirstFrame() {
    if (m_controllersStarted) return;
    stage::AudioEngine::getInstance()->openPendingDevice();
    startupMark("audio-open");
    // Game controllers are a bonus: without them the keyboard and mouse still play. Looked
    // for once the first frame is up; those plugged in already arrive as "added" events then.
    m_controllersStarted = true;
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    startupMark("controllers");
}

int WindowHost::run() {
    AudioLogFile audioLog;
    std::string logError;
    if (!audioLog.open(m_options.audioLog, logError)) {
        std::fprintf(stderr, "quorrin: %s\n", logError.c_str());
        return 1;
    }
    if (!open()) return 1;
    if (!m_options.watch.empty() && !startWatching(m_options.watch)) return 1;
    stage::Director* director = stage::Director::getInstance();

    // The first frame is drawn at once, not a frame step later; the steps count from it.
    frames(1);
    host::FrameClock clock;
    Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    while (!m_quit && !director->isEnded()) {
        SDL_Event event;
        // In the background nothing runs: wait for the window to come back.
        if (m_background ? SDL_WaitEventTimeout(&event, 100) : SDL_PollEvent(&event)) {
            handle(event);
            while (SDL_PollEvent(&event)) handle(event);
        }
        Uint64 now = SDL_GetPerformanceCounter();
        double elapsed = static_cast<double>(now - last) / static_cast<double>(frequency);
        last = now;
        if (m_background) continue;
        const int steps = clock.advance(elapsed);
        if (steps > 1) {
            // Behind: the steps missed run without being drawn, the last one is drawn.
            director->setRenderer(nullptr);
            frames(steps - 1);
            director->setRenderer(m_renderer.get());
        }
        if (steps > 0) frames(1);
        // To the next step's moment, not to the millisecond below it.
        const double wait = clock.untilNextStep() - static_cast<double>(SDL_GetPerformanceCounter() - last) /
                                                        static_cast<double>(frequency);
        if (wait > 0.0005)
            std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                          std::chrono::microseconds(static_cast<long>(wait * 1e6)));
    }
    if (!audioLog.close(logError)) {
        std::fprintf(stderr, "quorrin: %s\n", logError.c_str());
        return 1;
    }
    return 0;
}

int runWindow(const host::Options& options) {
    WindowHost host(options);
    return host.run();
}

}  // namespace desktop
