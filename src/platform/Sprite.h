// A textured node: a whole picture or a rectangle of it, with flip, tint and opacity.
#pragma once

#include <string>

#include "platform/Node.h"

namespace stage {

class Texture2D;

class Sprite : public Node {
public:
    // None of these return null for a missing picture: the sprite is then empty (it draws
    // nothing and has no size) and one console line names the file.
    static Sprite* create();                       // empty, e.g. a container
    static Sprite* create(const std::string& fileName);
    static Sprite* create(const std::string& fileName, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithFile(const std::string& fileName);
    virtual bool initWithFile(const std::string& fileName, const Rect& rect);

    // Sets the whole picture of the texture (rectangle and content size follow it).
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture; }
    void setTextureRect(const Rect& rect);         // in texture pixels, y down from the top-left
    const Rect& getTextureRect() const { return m_textureRect; }
    void setFlipX(bool flip) { m_flipX = flip; }
    void setFlipY(bool flip) { m_flipY = flip; }
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }

    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity) override;

protected:
    Sprite();
    Texture2D* m_texture = nullptr;                // retained
    Rect m_textureRect;
    bool m_flipX = false, m_flipY = false;
};

}  // namespace stage
