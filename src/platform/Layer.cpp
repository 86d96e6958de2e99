// Layers (touch and key receivers), colour layers and scenes.
#include "platform/Layer.h"

#include "platform/Director.h"
#include "platform/Renderer.h"

namespace stage {

namespace {

// Layers and scenes cover the canvas, are placed by their lower-left corner and scale and
// turn about their centre.
void makeCanvasSized(Node* node) {
    node->setContentSize(Director::getInstance()->getWinSize());
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setIgnoreAnchorPointForPosition(true);
}

}  // namespace

// ---- Layer ----------------------------------------------------------------------------------

Layer* Layer::create() { return autoreleaseIfInit(new Layer()); }

bool Layer::init() {
    makeCanvasSized(this);
    return true;
}

// Touches and keys are routed by walking the running scene, so entering and leaving need
// nothing beyond the node's own life cycle.
void Layer::onEnter() { Node::onEnter(); }

void Layer::onExit() { Node::onExit(); }

void Layer::setTouchEnabled(bool on) { m_touchEnabled = on; }

void Layer::setKeypadEnabled(bool on) { m_keypadEnabled = on; }

void Layer::setKeyboardEnabled(bool on) { m_keyboardEnabled = on; }

void Layer::onTouchesBegan(const std::vector<Touch*>&) {}

void Layer::onTouchesMoved(const std::vector<Touch*>&) {}

void Layer::onTouchesEnded(const std::vector<Touch*>&) {}

void Layer::onTouchesCancelled(const std::vector<Touch*>&) {}

void Layer::keyBackClicked() {}

bool Layer::keyPressed(Key) { return false; }

bool Layer::keyReleased(Key) { return false; }

// ---- LayerColor -----------------------------------------------------------------------------

LayerColor* LayerColor::create() { return autoreleaseIfInit(new LayerColor()); }

LayerColor* LayerColor::create(const Color4B& color) {
    LayerColor* layer = new LayerColor();
    if (!layer->initWithColor(color)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    LayerColor* layer = new LayerColor();
    if (!layer->initWithColor(color, width, height)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
    const Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

// The colour's alpha becomes the layer's opacity, so fades act on it.
bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    m_color = Color3B(color.r, color.g, color.b);
    m_opacity = color.a;
    setContentSize(Size(width, height));
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity) {
    if (displayedOpacity == 0) return;
    renderer.fillRect(m_contentSize, transform, Color4B(m_color.r, m_color.g, m_color.b, displayedOpacity));
}

// ---- Scene ----------------------------------------------------------------------------------

Scene* Scene::create() { return autoreleaseIfInit(new Scene()); }

bool Scene::init() {
    makeCanvasSized(this);
    return true;
}

}  // namespace stage
