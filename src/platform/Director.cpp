// The director: the running scene, scene changes and the frame loop.
#include "platform/Director.h"
#include "platform/WebRequest.h"

#include "platform/AudioEngine.h"
#include "platform/GLView.h"
#include "platform/Layer.h"
#include "platform/Ref.h"
#include "platform/Renderer.h"
#include "platform/Scheduler.h"
#include "platform/Texture2D.h"
#include "platform/TouchDispatcher.h"
#include "platform/TransitionFade.h"

namespace stage {

namespace {

// A picture not drawn for this long (game time) gives its device texture up.
constexpr double kPictureRestSeconds = 2;

// The game's canvas, used until a view with a design resolution is attached.
constexpr Size kDefaultCanvas(720, 1280);

const GLView* viewOf(const GLView* attached) { return attached ? attached : GLView::getInstance(); }

}  // namespace

Director* Director::getInstance() {
    static Director* s_instance = new Director();
    return s_instance;
}

Director::Director()
    : m_scheduler(std::make_unique<Scheduler>()),
      m_actionManager(std::make_unique<ActionManager>()),
      m_touchDispatcher(std::make_unique<TouchDispatcher>()),
      m_keypadDispatcher(std::make_unique<KeypadDispatcher>()) {}

// ---- scenes ---------------------------------------------------------------------------------

// The first scene starts at once (a fade as the first scene starts with the next frame);
// with a scene already running this is a replacement.
void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (m_runningScene || dynamic_cast<TransitionFade*>(scene)) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    setRunningScene(scene);
    scene->onEnter();
}

// Kept until the start of the next frame; a later request in the same frame wins.
void Director::replaceScene(Scene* scene) {
    if (!scene || scene == m_nextScene || scene == m_runningScene) return;
    scene->retain();
    if (m_nextScene) m_nextScene->release();
    m_nextScene = scene;
    forgetNextSceneWait();                         // a scene that takes another's place starts afresh
}

bool Director::isInTransition() const { return m_runningFade != nullptr; }

// A plain scene replacing a shown one while frames are drawn; a fade reads its own scene ahead,
// and one that is running keeps the renderer's read-ahead to itself.
bool Director::readsNextSceneAhead() const {
    return m_nextScene && m_sceneWaitFrames > 0 && m_framesDrawn && m_runningScene && !m_runningFade &&
           !dynamic_cast<TransitionFade*>(m_nextScene);
}

bool Director::isSceneChangeWaiting() const {
    return readsNextSceneAhead() && !m_nextSceneRead && m_nextSceneFrames < m_sceneWaitFrames &&
           (m_renderer || m_undrawnSteps < kUndrawnStepsWaited);
}

void Director::forgetNextSceneWait() {
    m_nextSceneFrames = 0;
    m_nextSceneRead = false;
}

void Director::setRunningScene(Scene* scene) {
    m_runningScene = scene;
    m_runningFade = dynamic_cast<TransitionFade*>(scene);
}

void Director::finishTransition() {
    TransitionFade* fade = m_runningFade;
    if (!fade) return;
    Scene* in = fade->finish();
    fade->onExit();
    fade->cleanup();
    setRunningScene(in);
    fade->release();
    m_sceneLeft = true;
}

// Applies the pending change. A fade takes the old scene along until it ends; otherwise the
// old scene exits (with cleanup) before the new one enters. A fade still running ends first.
void Director::setNextScene() {
    Scene* next = m_nextScene;
    m_nextScene = nullptr;
    forgetNextSceneWait();
    finishTransition();
    m_touchDispatcher->cancelAll();
    if (next == m_runningScene) {
        next->release();
        return;
    }
    if (auto* fade = dynamic_cast<TransitionFade*>(next)) {
        if (fade->getInScene() == m_runningScene) {  // a fade into the scene already shown
            fade->release();
            return;
        }
        Scene* out = m_runningScene;
        setRunningScene(fade);
        fade->begin(out);
        if (out) out->release();                   // the fade holds it now
        return;
    }
    tearDownRunningScene();
    setRunningScene(next);
    next->onEnter();
}

void Director::tearDownRunningScene() {
    Scene* old = m_runningScene;
    if (!old) return;
    setRunningScene(nullptr);
    if (old->isRunning()) old->onExit();
    old->cleanup();
    old->release();
    m_sceneLeft = true;
}

void Director::end() { m_endRequested = true; }

void Director::stopAnimation() { m_animating = false; }

void Director::startAnimation() {
    m_animating = true;
    m_nextDeltaZero = true;
}

// ---- canvas ---------------------------------------------------------------------------------

Size Director::getWinSize() const {
    const Size design = viewOf(m_glView)->getDesignResolutionSize();
    if (design.width > 0 && design.height > 0) return design;
    return kDefaultCanvas;
}

Size Director::getVisibleSize() const {
    const GLView* view = viewOf(m_glView);
    const Size design = view->getDesignResolutionSize();
    if (design.width <= 0 || design.height <= 0 || view->getFrameSize().width <= 0) return getWinSize();
    return view->getVisibleSize();
}

Vec2 Director::getVisibleOrigin() const {
    const GLView* view = viewOf(m_glView);
    const Size design = view->getDesignResolutionSize();
    if (design.width <= 0 || design.height <= 0 || view->getFrameSize().width <= 0) return Vec2();
    return view->getVisibleOrigin();
}

Rect Director::getVisibleRect() const {
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

Rect Director::getSafeRect() const {
    const GLView* view = viewOf(m_glView);
    const Size design = view->getDesignResolutionSize();
    if (design.width <= 0 || design.height <= 0 || view->getFrameSize().width <= 0) return getVisibleRect();
    return view->getSafeRect();
}

// ---- frames ---------------------------------------------------------------------------------

// One frame: the pending scene change, the fade, actions, per-frame then interval steps, the
// pool, and the picture when a renderer is attached.
void Director::mainLoop(float dt) {
    if (!m_animating || m_ended) return;
    if (m_endRequested) {
        m_endRequested = false;
        if (m_nextScene) {
            m_nextScene->release();
            m_nextScene = nullptr;
        }
        forgetNextSceneWait();
        m_touchDispatcher->cancelAll();
        tearDownRunningScene();
        m_ended = true;
        AutoreleasePool::getInstance()->drain();
        return;
    }
    if (!(dt > 0)) dt = 0;                         // negative or not a number
    // Answers from the network arrive between frames, as touches do.
    WebRequest::deliverAnswers();
    m_inFrame = true;
    for (int i = 0; i < m_stepsPerFrame && !m_endRequested; ++i) step(dt);
    m_inFrame = false;
    if (m_renderer) {
        drawScene(*m_renderer);
        // Sounds asked to be preloaded are decoded once the first frame is out.
        AudioEngine::getInstance()->startPrefetch();
    }
}

// One step of the world: the pending scene change, the fade, actions, per-frame then interval
// steps, the pool. While a scene change waits for its pictures nothing of it happens.
void Director::step(float dt) {
    m_undrawnSteps = m_renderer ? 0 : m_undrawnSteps + 1;
    if (isSceneChangeWaiting()) return;
    if (m_nextDeltaZero) {
        m_nextDeltaZero = false;
        dt = 0;
    }
    if (!(dt > 0)) dt = 0;
    if (m_frameHook) dt = m_frameHook(dt);
    if (!(dt > 0)) dt = 0;
    m_totalTime += dt;
    ++m_totalFrames;

    if (m_nextScene) {
        // What was read ahead and not uploaded yet goes up before the scene is first drawn
        // (a change in a step that draws nothing keeps it owed to the next drawn frame).
        m_sceneReadAhead = m_sceneReadAhead || (readsNextSceneAhead() && m_nextSceneFrames > 0);
        setNextScene();
    }
    if (TransitionFade* fade = m_runningFade) {
        fade->advance(dt);
        if (fade->isFinished()) finishTransition();
    }

    m_actionManager->update(dt);
    m_scheduler->tick(dt);
    AutoreleasePool::getInstance()->drain();
    // Once a scene has gone, the pictures only it showed leave memory; a later screen that
    // shows them again reads them again.
    if (m_sceneLeft) {
        m_sceneLeft = false;
        TextureCache::getInstance()->removeUnusedTextures();
        m_trimPictures = true;
    }
    // Effects not played for a while leave memory as pictures do (decoded again when played).
    if (m_totalTime - m_lastSoundTrimTime >= 1) {
        m_lastSoundTrimTime = m_totalTime;
        if (AudioEngine* audio = AudioEngine::existingInstance())
            audio->releaseEffectsNotPlayedSince(m_totalTime - AudioEngine::kEffectRestSeconds);
    }
}

void Director::readAhead(Node* tree) {
    if (tree) tree->retain();
    if (m_readAheadTree) m_readAheadTree->release();
    m_readAheadTree = tree;
}

void Director::setInputRoot(Node* root) {
    if (root) root->retain();
    if (m_inputRoot) m_inputRoot->release();
    m_inputRoot = root;
}

void Director::drawScene(Renderer& renderer) {
    TextureCache* cache = TextureCache::getInstance();
    // Pictures not drawn for a few seconds go before this frame reads any new ones.
    if (m_totalTime - m_lastTrimTime >= kPictureRestSeconds / 4) {
        m_lastTrimTime = m_totalTime;
        cache->releaseDevicesNotDrawnAfter(m_totalTime - kPictureRestSeconds);
    }
    const unsigned pass = cache->beginDrawPass(m_totalTime);
    renderer.beginFrame(Color4B(0, 0, 0, 255));
    if (m_sceneReadAhead) {
        m_sceneReadAhead = false;
        renderer.finishReadingAhead();
    }
    // A tree read ahead that shows now: what was read goes up before it is drawn, the rest is
    // read as it is drawn.
    if (m_readAheadTree && m_readAheadTree->isRunning()) {
        renderer.finishReadingAhead();
        readAhead(nullptr);
    }
    if (m_runningScene) m_runningScene->visit(renderer, AffineTransform::identity(), 255);
    // A fade reads its own scene ahead, a scene change that waits its scene; the tree waits for
    // them.
    if (readsNextSceneAhead() && !m_nextSceneRead && m_nextSceneFrames < m_sceneWaitFrames) {
        ++m_nextSceneFrames;
        // As much as one band of pixels a frame: small pictures go several to a frame.
        if (!renderer.readAhead(*m_nextScene, AffineTransform::identity(), 255, renderer.readAheadBandBytes()))
            m_nextSceneRead = true;
    } else if (m_readAheadTree && !m_runningFade &&
               !renderer.readAhead(*m_readAheadTree, AffineTransform::identity(), 255)) {
        readAhead(nullptr);
    }
    renderer.endFrame();
    // Device textures of pictures not drawn lately (kept by the catalogue for later screens,
    // or by a screen that has gone) leave memory until they are drawn again: those not drawn
    // for a few seconds (above), and those the first frame after a scene change did not draw.
    if (m_trimPictures) {
        m_trimPictures = false;
        cache->releaseDevicesNotDrawnSince(pass);
    }
}

// Back to the first state: no scene, nothing pending, no time, nothing in the pool.
void Director::purge() {
    if (m_nextScene) {
        m_nextScene->release();
        m_nextScene = nullptr;
    }
    forgetNextSceneWait();
    m_sceneWaitFrames = 0;
    m_sceneReadAhead = false;
    m_undrawnSteps = 0;
    m_touchDispatcher->cancelAll();
    readAhead(nullptr);
    tearDownRunningScene();
    for (int round = 0; round < 64 && AutoreleasePool::getInstance()->size() > 0; ++round)
        AutoreleasePool::getInstance()->drain();
    m_glView = nullptr;
    m_renderer = nullptr;
    m_animationInterval = 1.0 / 60;
    m_totalTime = 0;
    m_totalFrames = 0;
    m_animating = true;
    m_nextDeltaZero = false;
    m_endRequested = false;
    m_ended = false;
    m_trimPictures = false;
    m_lastTrimTime = 0;
    m_lastSoundTrimTime = 0;
    m_displayStats = false;
    m_frameHook = nullptr;
    m_inFrame = false;
    m_stepsPerFrame = 1;
    m_framesDrawn = true;
    setInputRoot(nullptr);
}

}  // namespace stage
