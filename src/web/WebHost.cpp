// The browser host. Sections: the canvas's place and size, opening, input, lifecycle, frames.
#include "web/WebHost.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "host/KeyMapping.h"
#include "host/ScreenCover.h"
#include "platform/Application.h"
#include "platform/AudioEngine.h"
#include "platform/Director.h"
#include "platform/GLView.h"
#include "platform/Menu.h"
#include "platform/Renderer.h"
#include "platform/TextInput.h"
#include "platform/TouchDispatcher.h"
#include "play/GamePlayLayer.h"
#include "screens/AppEntry.h"

namespace web {

namespace {

constexpr double kDesignWidth = 720, kDesignHeight = 1280;
constexpr long long kMouseId = 1LL << 40;          // beside every finger's id
constexpr double kMinimumTouchCss = 44;
constexpr double kLongWorkMs = 8;                  // half a frame at 60 Hz
WebHost* s_instance = nullptr;

stage::KeypadDispatcher* keypad() { return stage::Director::getInstance()->getKeypadDispatcher(); }

// The page's callbacks, when it defines them.
EM_JS(void, tellFirstFrame, (), { if (typeof Module.onFirstFrame === 'function') Module.onFirstFrame(); });
// Leaving waits for the store's last write to reach IndexedDB.
EM_JS(void, tellExitGame, (), {
    var leave = function() { if (typeof Module.onExitGame === 'function') Module.onExitGame(); };
    if (typeof Module.quorrinWhenStored === 'function') Module.quorrinWhenStored(leave);
    else leave();
});

// 1 while the page still fetches the rest of the game's files (src/web/packs.js).
EM_JS(int, filesPending, (), {
    return typeof Module.quorrinFilesPending === 'function' ? Module.quorrinFilesPending() : 0;
});

EM_JS(double, viewportWidth, (), { return window.innerWidth || document.documentElement.clientWidth || 0; });
EM_JS(double, viewportHeight, (), { return window.innerHeight || document.documentElement.clientHeight || 0; });
// One of the viewport's safe-area insets in CSS pixels (0 left, 1 top, 2 right, 3 bottom), as
// the page measured them; 0 without.
EM_JS(double, viewportInset, (int side), {
    var s = Module.safeAreaInsets;
    if (!s) return 0;
    var v = [s.left, s.top, s.right, s.bottom][side];
    return typeof v === 'number' && isFinite(v) && v > 0 ? v : 0;
});

// Places the canvas (CSS pixels); its inline style wins over the page's sheet.
EM_JS(void, styleCanvas, (double left, double top, double width, double height), {
    var canvas = Module.canvas;
    if (!canvas) return;
    var s = canvas.style;
    s.position = 'fixed';
    s.left = left + 'px';
    s.top = top + 'px';
    s.width = width + 'px';
    s.height = height + 'px';
});

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    if (WebHost* host = WebHost::instance()) host->setHidden(event->hidden);
    return 0;
}

void frameCallback(void*) {
    if (WebHost* host = WebHost::instance()) host->animationFrame();
}

}  // namespace

// ---- the canvas's place and size -------------------------------------------------------------

CanvasPlace placeCanvas(double viewportWidth, double viewportHeight) {
    CanvasPlace place{0, 0, std::max(viewportWidth, 1.0), std::max(viewportHeight, 1.0)};
    if (place.width > place.height) {
        place.width = std::max(1.0, std::floor(place.height * kDesignWidth / kDesignHeight));
        place.left = std::floor((viewportWidth - place.width) / 2);
    }
    return place;
}

void backingSize(double cssWidth, double cssHeight, double pixelRatio, int& width, int& height) {
    if (!(pixelRatio > 0) || pixelRatio > 16) pixelRatio = 1;   // also NaN
    width = std::max(1, static_cast<int>(std::lround(cssWidth * pixelRatio)));
    height = std::max(1, static_cast<int>(std::lround(cssHeight * pixelRatio)));
}

Insets canvasInsets(const CanvasPlace& place, double viewportWidth, double viewportHeight, const Insets& viewport,
                    int backingWidth, int backingHeight) {
    const double kx = place.width > 0 ? backingWidth / place.width : 0;
    const double ky = place.height > 0 ? backingHeight / place.height : 0;
    Insets in;
    in.left = std::max(0.0, viewport.left - place.left) * kx;
    in.right = std::max(0.0, place.left + place.width - (viewportWidth - viewport.right)) * kx;
    in.top = std::max(0.0, viewport.top - place.top) * ky;
    in.bottom = std::max(0.0, place.top + place.height - (viewportHeight - viewport.bottom)) * ky;
    return in;
}

WebHost* WebHost::instance() { return s_instance; }

WebHost::WebHost() { s_instance = this; }

WebHost::~WebHost() {
    if (s_instance == this) s_instance = nullptr;
    stage::Director* director = stage::Director::getInstance();
    if (director->getRenderer() == m_renderer.get()) director->setRenderer(nullptr);
    m_renderer.reset();
    if (m_window) SDL_DestroyWindow(m_window);
    stage::AudioEngine::getInstance()->closeDevice();
    SDL_Quit();
}

// The canvas is sized here, not by SDL: SDL's own high-density path hands its renderer the CSS
// size, so the game would draw into a corner of the backing store. SDL sees a window as large
// as the backing store, at a pixel ratio of one.
void WebHost::followCanvas() {
    const double vw = viewportWidth(), vh = viewportHeight();
    const double ratio = emscripten_get_device_pixel_ratio();
    const Insets viewInsets{viewportInset(0), viewportInset(1), viewportInset(2), viewportInset(3)};
    if (vw == m_viewWidth && vh == m_viewHeight && ratio == m_ratio && viewInsets == m_viewInsets && m_width > 0)
        return;
    m_viewWidth = vw;
    m_viewHeight = vh;
    m_ratio = ratio;
    m_viewInsets = viewInsets;
    const CanvasPlace place = placeCanvas(vw, vh);
    styleCanvas(place.left, place.top, place.width, place.height);
    int w, h;
    backingSize(place.width, place.height, ratio, w, h);
    const Insets insets = canvasInsets(place, vw, vh, viewInsets, w, h);
    const bool resized = w != m_width || h != m_height;
    if (!resized && insets == m_insets) return;
    m_width = w;
    m_height = h;
    m_insets = insets;
    if (!m_window) return;
    if (resized) {
        SDL_SetWindowSize(m_window, w, h);
        emscripten_set_canvas_element_size("#canvas", w, h);
        if (m_renderer) m_renderer->resize(w, h);
    }
    const stage::Rect before = stage::Director::getInstance()->getVisibleRect();
    // The insets reach the view before the game's launch and before the design resolution is
    // set again, so both lay the canvas out in the safe rectangle.
    stage::GLView::getInstance()->setSafeAreaInsets(static_cast<float>(insets.left), static_cast<float>(insets.top),
                                                    static_cast<float>(insets.right),
                                                    static_cast<float>(insets.bottom));
    // Screens read the shape of the frame when they are built; the view follows the canvas,
    // and what covered the whole canvas before covers it again.
    if (stage::GLView* view = stage::Director::getInstance()->getOpenGLView()) {
        view->setFrameSize(static_cast<float>(w), static_cast<float>(h));
        view->setDesignResolutionSize(static_cast<float>(kDesignWidth), static_cast<float>(kDesignHeight),
                                      stage::ResolutionPolicy::NoBorder);
        host::keepCoveringScreen(before);
    }
}

// Every button takes a thumb: at least 44 CSS pixels each way (the platforms' guidance for
// touch targets), in design points for the canvas's present scale.
void WebHost::followTouchSize() {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!view || !(view->getScaleX() > 0)) return;
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0) || ratio > 16) ratio = 1;
    stage::Menu::setMinimumTouchSize(static_cast<float>(kMinimumTouchCss * ratio / view->getScaleX()));
}

// ---- opening ---------------------------------------------------------------------------------

bool WebHost::open() {
    // Touches arrive as fingers; the mouse events SDL would make of them would touch twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quorrin: cannot use the canvas (%s)\n", SDL_GetError());
        return false;
    }
    followCanvas();
    m_window = SDL_CreateWindow("Quorrin", 0, 0, m_width, m_height, 0);
    if (!m_window) {
        std::fprintf(stderr, "quorrin: cannot use the canvas (%s)\n", SDL_GetError());
        return false;
    }
    // SDL measured the canvas while it made the window; the size is set again after it.
    m_width = m_height = 0;
    m_viewWidth = -1;
    followCanvas();
    m_renderer = stage::Renderer::createForWindow(m_window);
    if (!m_renderer) {
        std::fprintf(stderr, "quorrin: cannot draw into the canvas (%s)\n", SDL_GetError());
        return false;
    }
    m_renderer->resize(m_width, m_height);
    SDL_RendererInfo info;
    if (SDL_Renderer* sdl = SDL_GetRenderer(m_window); sdl && SDL_GetRendererInfo(sdl, &info) == 0)
        std::printf("quorrin: drawing %dx%d with %s\n", m_width, m_height, info.name);
    // The sound device opens at the player's first gesture (unlockAudio), as browsers want.
    m_holdInput = filesPending() != 0;
    followTouchSize();
    appInit(m_width, m_height);
    stage::Director::getInstance()->setRenderer(m_renderer.get());
    stage::Director::getInstance()->setSceneChangeWait(30);  // pictures are read on the one thread: a frame at a time
    emscripten_set_visibilitychange_callback(nullptr, 0, onVisibility);
    return true;
}

// ---- input -----------------------------------------------------------------------------------

void WebHost::touch(int phase, long long id, float x, float y) {
    stage::GLView* view = stage::Director::getInstance()->getOpenGLView();
    if (!view) return;
    intptr_t ids[1] = {static_cast<intptr_t>(id)};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
        case 0: view->handleTouchesBegin(1, ids, xs, ys); break;
        case 1: view->handleTouchesMove(1, ids, xs, ys); break;
        case 2: view->handleTouchesEnd(1, ids, xs, ys); break;
        default: view->handleTouchesCancel(1, ids, xs, ys); break;
    }
}

// Every touch still down ends as cancelled (the page was hidden under the fingers).
void WebHost::cancelTouches() {
    std::set<long long> down;
    down.swap(m_fingers);
    if (m_mouseDown) down.insert(kMouseId);
    m_mouseDown = false;
    for (long long id : down) touch(3, id, 0, 0);
}

// A key no screen takes that means "back" on a phone goes to the back key.
void WebHost::keyDown(stage::Key key) {
    if (key == stage::Key::Unknown || m_background) return;
    if (stage::TextInput::keyPressed(key)) return;  // a name being typed takes the keys
    if (!m_heldKeys.insert(key).second) return;
    const bool used = keypad()->dispatchKeyPressed(key);
    if (!used && (key == stage::Key::Escape || key == stage::Key::Backspace)) keypad()->dispatchBackKey();
}

void WebHost::keyUp(stage::Key key) {
    if (m_heldKeys.erase(key)) keypad()->dispatchKeyReleased(key);
}

void WebHost::releaseKeys() {
    std::set<stage::Key> held;
    held.swap(m_heldKeys);
    for (stage::Key key : held) keypad()->dispatchKeyReleased(key);
}

// Called from the page's handler of the first touch, click or key: a sound device made there
// starts playing at once, and what was due (the title's music) starts two frames later (the
// sound's work goes one piece to an animation frame, below). Made earlier, it would wait
// suspended and then play the effects asked for meanwhile all at once.
bool WebHost::unlockAudio() {
    stage::AudioEngine* audio = stage::AudioEngine::getInstance();
    const bool had = audio->hasDevice();
    const bool opened = audio->openDevice();
    if (opened && !had) m_soundOpened = true;
    return opened;
}

void WebHost::backKey() {
    if (m_background) return;
    if (m_holdInput) {
        ++m_heldBacks;
        return;
    }
    keypad()->dispatchBackKey();
}

bool WebHost::isInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_FINGERDOWN: case SDL_FINGERMOTION: case SDL_FINGERUP:
        case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEMOTION: case SDL_MOUSEBUTTONUP:
        case SDL_KEYDOWN: case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

void WebHost::filesArrived() {
    if (!m_holdInput) return;
    m_holdInput = false;
    std::vector<SDL_Event> held;
    held.swap(m_heldEvents);
    for (const SDL_Event& event : held) handle(event);
    for (; m_heldBacks > 0; --m_heldBacks) backKey();
}

void WebHost::handle(const SDL_Event& event) {
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    switch (event.type) {
        case SDL_FINGERDOWN:
            if (m_background || !m_fingers.insert(event.tfinger.fingerId).second) break;
            touch(0, event.tfinger.fingerId, event.tfinger.x * w, event.tfinger.y * h);
            break;
        case SDL_FINGERMOTION:
            if (m_fingers.count(event.tfinger.fingerId))
                touch(1, event.tfinger.fingerId, event.tfinger.x * w, event.tfinger.y * h);
            break;
        case SDL_FINGERUP:
            if (m_fingers.erase(event.tfinger.fingerId))
                touch(2, event.tfinger.fingerId, event.tfinger.x * w, event.tfinger.y * h);
            break;
        // The mouse is one more touch (a desktop browser); its coordinates are the window's,
        // which here are backing pixels.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            if (m_background || m_mouseDown) break;
            m_mouseDown = true;
            touch(0, kMouseId, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown)
                touch(1, kMouseId, static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            if (!m_mouseDown) break;
            m_mouseDown = false;
            touch(2, kMouseId, static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        case SDL_KEYDOWN:
            if (!event.key.repeat) keyDown(host::keyForKeycode(event.key.keysym.sym));
            break;
        case SDL_KEYUP: keyUp(host::keyForKeycode(event.key.keysym.sym)); break;
        // As on the desktop: whatever was held is let go, and a game in play pauses as its
        // pause button would (the page lost the focus, or was hidden and is back).
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                cancelTouches();
                releaseKeys();
                if (GamePlayLayer* play = GamePlayLayer::gamePlayLayer) play->pauseForFocusLoss();
            }
            break;
        default: break;
    }
}

// ---- lifecycle -------------------------------------------------------------------------------

// Called from the page's visibility event itself: a hidden page gets no more animation
// frames, so the music must pause now, not at the next frame.
void WebHost::toBackground() {
    if (m_background) return;
    cancelTouches();
    releaseKeys();
    m_background = true;
    if (stage::Application* app = stage::Application::getInstance()) app->applicationDidEnterBackground();
}

void WebHost::toForeground() {
    if (!m_background) return;
    m_background = false;
    m_lastTime = -1;                               // the hidden time is not played
    if (stage::Application* app = stage::Application::getInstance()) app->applicationWillEnterForeground();
}

void WebHost::setHidden(bool hidden) {
    m_hidden = hidden;
    if (m_hidden || m_covered) toBackground();
    else toForeground();
}

// A game in play pauses as it does when the page loses the focus, and everything stops as for
// a hidden page until the cover goes.
void WebHost::setCovered(bool covered) {
    if (covered && !m_covered) {
        cancelTouches();
        releaseKeys();
        if (GamePlayLayer* play = GamePlayLayer::gamePlayLayer) play->pauseForFocusLoss();
    }
    m_covered = covered;
    if (m_hidden || m_covered) toBackground();
    else toForeground();
}

// ---- frames ----------------------------------------------------------------------------------

void WebHost::start() { emscripten_set_main_loop_arg(frameCallback, this, 0, 0); }

// Steps of a catch-up are not drawn but the last: only that picture would be seen.
void WebHost::runFrames(int n) {
    stage::Director* director = stage::Director::getInstance();
    stage::TextInput::update();                    // what was typed into the page's field
    for (int i = 0; i < n && !director->isEnded(); ++i) {
        director->setRenderer(i + 1 == n ? m_renderer.get() : nullptr);
        director->mainLoop(static_cast<float>(host::FrameClock::kStep));
        ++m_frames;
    }
    director->setRenderer(m_renderer.get());
}

bool WebHost::tookLong(double since) { return emscripten_get_now() - since > kLongWorkMs; }

// Work that is not a frame's own and took long (input whose handling built the next screen or
// decoded a first sound, a preloaded sound decoded) ends its animation frame, so that one
// animation frame does not hold both that work and the drawing of a frame: the browser shows
// the frame it has in between. The time goes on counting from the last frame that ran, so the
// next animation frame catches the step up (undrawn, as in any catch-up); never twice in a row.
void WebHost::deferSteps(double lastTime) {
    m_deferredSteps = true;
    m_lastTime = lastTime;
}

void WebHost::animationFrame() {
    // The first frame is on the screen once the browser asks for the next one: it has drawn it
    // (a first frame's pictures and drawing can take the browser longer than the game took to
    // send it). Only then does the page take its loading screen away.
    if (m_firstFrameDrawn && !m_firstFrameTold) {
        m_firstFrameTold = true;
        tellFirstFrame();
    }
    const double now = emscripten_get_now();
    const double last = m_lastTime;
    const double elapsed = last < 0 ? host::FrameClock::kStep : (now - last) / 1000;
    m_lastTime = now;
    followCanvas();
    followTouchSize();
    // The browser runs the handler that opened the device and the animation frame after it
    // together, before it shows a frame: that animation frame takes no more of the sound's work.
    const bool soundOpened = m_soundOpened;
    m_soundOpened = false;
    const double inputStart = emscripten_get_now();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (m_holdInput && isInput(event)) m_heldEvents.push_back(event);
        else handle(event);
    }
    stage::Director* director = stage::Director::getInstance();
    if (director->isEnded()) {
        if (!m_exitTold) {
            m_exitTold = true;
            emscripten_cancel_main_loop();
            tellExitGame();
        }
        return;
    }
    if (m_background) return;
    if (!m_deferredSteps && tookLong(inputStart)) return deferSteps(last);
    // One piece of the sound's work between frames (the music due, a preloaded effect decoded or
    // music opened), not all of it at the first touch; when it is long it takes the animation
    // frame for itself, as long input does.
    if (!m_deferredSteps && !soundOpened) {
        const double loadStart = emscripten_get_now();
        if (stage::AudioEngine::getInstance()->loadOnePending() && tookLong(loadStart)) return deferSteps(last);
    }
    m_deferredSteps = false;
    const int steps = m_clock.advance(elapsed);
    if (steps == 0) return;
    runFrames(steps);
    m_firstFrameDrawn = true;
}

}  // namespace web
