// Sprites: a texture, or a rectangle of one, drawn with the node's tint and opacity.
#include "platform/Sprite.h"

#include "platform/Renderer.h"
#include "platform/Texture2D.h"

namespace stage {

namespace {

// Builds sprites and keeps their texture, source rectangle and content size in step. Each create
// function hands a new sprite to one shared helper, which runs the matching init and autoreleases
// the sprite even when that init fails. The inits end in setTexture and setTextureRect, which hold
// the state that draw later passes to the renderer. The sprite keeps one reference to its texture
// until it is replaced or the sprite is destroyed.
template <class Init>
Sprite* made(Sprite* sprite, Init init) {
    init(sprite);  // a missing picture leaves it empty
    sprite->autorelease();
    return sprite;
}

}  // namespace

Sprite::Sprite() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}

Sprite::~Sprite() {
    if (m_texture) m_texture->release();
}

Sprite* Sprite::create() {
    return made(new Sprite(), [](Sprite* s) { s->init(); });
}

Sprite* Sprite::create(const std::string& fileName) {
    return made(new Sprite(), [&](Sprite* s) { s->initWithFile(fileName); });
}

Sprite* Sprite::create(const std::string& fileName, const Rect& rect) {
    return made(new Sprite(), [&](Sprite* s) { s->initWithFile(fileName, rect); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return made(new Sprite(), [&](Sprite* s) { s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return made(new Sprite(), [&](Sprite* s) { s->initWithTexture(texture, rect); });
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setTexture(nullptr);
    return true;
}

// The init functions never call the virtual init(): a subclass's init may call them.
bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return initWithTexture(nullptr, Rect());
    return initWithTexture(texture,
                           Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh())));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    if (!Node::init()) return false;
    // A null texture still leaves a usable node: setTexture clears the rectangle and size, and
    // false tells the caller.
    if (!texture) {
        setTexture(nullptr);
        return false;
    }
    setTexture(texture);
    // Must follow setTexture, which resets the rectangle to the whole picture and would overwrite
    // this one.
    setTextureRect(rect);
    return true;
}

bool Sprite::initWithFile(const std::string& fileName) {
    return initWithTexture(TextureCache::getInstance()->addImage(fileName));
}

bool Sprite::initWithFile(const std::string& fileName, const Rect& rect) {
    return initWithTexture(TextureCache::getInstance()->addImage(fileName), rect);
}

void Sprite::setTexture(Texture2D* texture) {
    // Retained before the old one is released: setting the same texture again could otherwise free
    // it while in use.
    if (texture) texture->retain();
    if (m_texture) m_texture->release();
    m_texture = texture;
    setTextureRect(texture ? Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()))
                           : Rect());
}

void Sprite::setTextureRect(const Rect& rect) {
    m_textureRect = rect;
    // The node is as large as its piece: a 40 x 30 rectangle of a 256 x 256 texture gives a size
    // of 40 x 30.
    setContentSize(rect.size);
}

void Sprite::draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity) {
    if (!m_texture || displayedOpacity == 0) return;
    renderer.drawTexture(m_texture, m_textureRect, transform, m_color, displayedOpacity, m_flipX, m_flipY);
}

}  // namespace stage
