#include "desktop/WindowHost.h"

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "desktop/AudioLog.h"
#include "platform/Application.h"
#include "platform/AudioEngine.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/Renderer.h"
#include "platform/TouchDispatcher.h"
#include "screens/AppEntry.h"

namespace desktop {

namespace {

constexpr float kDesignWidth = 720, kDesignHeight = 1280;

class Host {
public:
    explicit Host(const Options& options) : m_options(options) {}
    ~Host();
    int run();

private:
    bool createWindow();
    void pixelSize(int& w, int& h) const;
    void resized();
    void handle(const SDL_Event& event);
    void touch(int phase, int windowX, int windowY);
    void cancelTouch();
    void toBackground();
    void toForeground();

    const Options& m_options;
    SDL_Window* m_window = nullptr;
    std::unique_ptr<stage::Renderer> m_renderer;
    bool m_quit = false;
    bool m_background = false;
    bool m_touchDown = false;
    bool m_videoStarted = false;
};

Host::~Host() {
    stage::Director* director = stage::Director::getInstance();
    if (director->getRenderer() == m_renderer.get()) director->setRenderer(nullptr);
    m_renderer.reset();
    if (m_window) SDL_DestroyWindow(m_window);
    stage::AudioEngine::getInstance()->closeDevice();
    if (m_videoStarted) SDL_Quit();   // also lets go of the desktop bus and the video driver
}

bool Host::createWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr,
                     "quorrin: no display found (%s).\n"
                     "To play a script without a window: quorrin --headless --script FILE\n"
                     "To play on a virtual display: xvfb-run -s '-screen 0 1280x1024x24' ./run.sh\n",
                     SDL_GetError());
        return false;
    }
    m_videoStarted = true;
    int w = m_options.width ? m_options.width : kDefaultWindowWidth;
    int h = m_options.height ? m_options.height : kDefaultWindowHeight;
    m_window = SDL_CreateWindow("Quorrin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        std::fprintf(stderr,
                     "quorrin: cannot open a window on this display (%s).\n"
                     "To play a script without a window: quorrin --headless --script FILE\n"
                     "To play on a virtual display: xvfb-run -s '-screen 0 1280x1024x24' ./run.sh\n",
                     SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(m_window, kMinFrameSide, kMinFrameSide);
    m_renderer = stage::Renderer::createForWindow(m_window);
    if (!m_renderer) {
        std::fprintf(stderr, "quorrin: cannot draw into the window (%s)\n", SDL_GetError());
        return false;
    }
    return true;
}

void Host::pixelSize(int& w, int& h) const { SDL_GetWindowSizeInPixels(m_window, &w, &h); }

// Screens read the shape of the frame when they are built; the view follows the window.
void Host::resized() {
    int w, h;
    pixelSize(w, h);
    if (w <= 0 || h <= 0) return;
    if (m_renderer) m_renderer->resize(w, h);
    if (stage::GLView* view = stage::Director::getInstance()->getOpenGLView()) {
        view->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        view->setDesignResolutionSize(kDesignWidth, kDesignHeight, stage::ResolutionPolicy::NoBorder);
    }
}

void Host::touch(int phase, int windowX, int windowY) {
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

void Host::cancelTouch() {
    if (!m_touchDown) return;
    m_touchDown = false;
    int x, y;
    SDL_GetMouseState(&x, &y);
    touch(3, x, y);
}

void Host::toBackground() {
    if (m_background) return;
    cancelTouch();
    m_background = true;
    if (stage::Application* app = stage::Application::getInstance()) app->applicationDidEnterBackground();
}

void Host::toForeground() {
    if (!m_background) return;
    m_background = false;
    if (stage::Application* app = stage::Application::getInstance()) app->applicationWillEnterForeground();
}

void Host::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: m_quit = true; break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: m_quit = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: resized(); break;
                // Queued events may be stale (a window is briefly hidden while it is made):
                // the window's flags now say whether it can be seen.
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) toBackground();
                    else toForeground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: cancelTouch(); break;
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
            if (!event.key.repeat && !m_background &&
                (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_BACKSPACE ||
                 event.key.keysym.sym == SDLK_AC_BACK)) {
                if (auto* keypad = stage::Director::getInstance()->getKeypadDispatcher()) keypad->dispatchBackKey();
            }
            break;
        default: break;
    }
}

int Host::run() {
    AudioLogFile audioLog;
    std::string logError;
    if (!audioLog.open(m_options.audioLog, logError)) {
        std::fprintf(stderr, "quorrin: %s\n", logError.c_str());
        return 1;
    }
    if (!createWindow()) return 1;
    stage::AudioEngine::getInstance()->openDevice();

    int w, h;
    pixelSize(w, h);
    appInit(w, h);
    stage::Director* director = stage::Director::getInstance();
    director->setRenderer(m_renderer.get());

    FrameClock clock;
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
        int steps = clock.advance(elapsed);
        for (int i = 0; i < steps && !director->isEnded(); ++i) director->mainLoop(static_cast<float>(FrameClock::kStep));
        double wait = clock.untilNextStep();
        if (wait > 0.002) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
    return 0;
}

}  // namespace

int runWindow(const Options& options) {
    Host host(options);
    return host.run();
}

}  // namespace desktop
