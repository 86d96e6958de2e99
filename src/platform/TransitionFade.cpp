// A scene change through a colour: the old scene fades out to it, the new one in from it.
#include "platform/TransitionFade.h"

#include <algorithm>

#include "platform/Director.h"
#include "platform/Renderer.h"

namespace stage {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    if (!scene) return nullptr;
    auto* fade = new TransitionFade();
    if (!fade->Scene::init()) {
        delete fade;
        return nullptr;
    }
    scene->retain();
    fade->m_inScene = scene;
    fade->m_duration = std::max(0.0f, duration);
    fade->m_color = color;
    fade->autorelease();
    return fade;
}

TransitionFade::~TransitionFade() {
    if (m_inScene) m_inScene->release();
    if (m_outScene) m_outScene->release();
}

// The new scene enters at once; the old one keeps running until the end of the fade.
void TransitionFade::begin(Scene* outScene) {
    if (outScene) {
        outScene->retain();
        m_outScene = outScene;
    }
    m_elapsed = 0;
    Node::onEnter();
    if (m_inScene && !m_inScene->isRunning()) m_inScene->onEnter();
}

// Within a hair of the end counts as the end, so float frame times do not cost a frame.
void TransitionFade::advance(float dt) {
    m_elapsed += std::max(0.0f, dt);
    if (m_elapsed + 1e-5f >= m_duration) m_elapsed = m_duration;
}

// The old scene exits and is released; the new one is handed to the caller.
Scene* TransitionFade::finish() {
    if (m_outScene) {
        Scene* out = m_outScene;
        m_outScene = nullptr;
        if (out->isRunning()) out->onExit();
        out->cleanup();
        out->release();
    }
    Scene* in = m_inScene;
    m_inScene = nullptr;
    return in;
}

void TransitionFade::onExit() {
    if (m_outScene && m_outScene->isRunning()) m_outScene->onExit();
    if (m_inScene && m_inScene->isRunning()) m_inScene->onExit();
    Scene::onExit();
}

void TransitionFade::cleanup() {
    if (m_outScene) m_outScene->cleanup();
    if (m_inScene) m_inScene->cleanup();
    Scene::cleanup();
}

// First half: the old scene under a veil growing to the full colour; second half: the new
// scene under a veil fading away.
void TransitionFade::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    const float half = m_duration / 2;
    const bool firstHalf = half > 0 && m_elapsed < half;
    Scene* shown = firstHalf ? m_outScene : m_inScene;
    float veil = 0;
    if (half > 0) veil = firstHalf ? m_elapsed / half : 1.0f - (m_elapsed - half) / half;
    // While the old scene fades out, the new one's pictures are read, a step a frame; what is
    // read but not uploaded yet when it shows is uploaded first.
    if (!firstHalf) renderer.finishReadingAhead();
    if (shown) shown->visit(renderer, parentTransform, parentOpacity);
    if (firstHalf && m_inScene && m_readAhead)
        m_readAhead = renderer.readAhead(*m_inScene, parentTransform, parentOpacity);
    const auto alpha = static_cast<uint8_t>(std::clamp(veil, 0.0f, 1.0f) * 255.0f + 0.5f);
    // The veil covers the canvas, and the whole screen where that reaches past the canvas.
    if (alpha > 0) {
        Director* director = Director::getInstance();
        const Size win = director->getWinSize();
        const Rect visible = director->getVisibleRect();
        const float left = std::min(0.0f, visible.getMinX()), bottom = std::min(0.0f, visible.getMinY());
        const Rect screen(left, bottom, std::max(win.width, visible.getMaxX()) - left,
                          std::max(win.height, visible.getMaxY()) - bottom);
        const AffineTransform atScreen = parentTransform.concat(AffineTransform{1, 0, 0, 1, screen.origin.x, screen.origin.y});
        renderer.fillRect(screen.size, atScreen, Color4B(m_color.r, m_color.g, m_color.b, alpha));
    }
}

}  // namespace stage
