// Layers receive touches and keys; scenes are the roots the director runs.
#pragma once

#include <vector>

#include "platform/Node.h"

namespace stage {

class Touch;

// Keys a desktop host forwards besides the back key.
enum class Key {
    Unknown, Left, Right, Up, Down, Space, Enter, Escape, Backspace, Tab,
    A, D, P, S, W, X, Z, F11,
    PadUp, PadDown, PadLeft, PadRight, PadA, PadB, PadX, PadY, PadStart
};

// A layer is full-canvas sized, placed by its lower-left corner and scales about its centre.
class Layer : public Node {
public:
    static Layer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return m_touchEnabled; }
    void setKeypadEnabled(bool on);                // the back key
    bool isKeypadEnabled() const { return m_keypadEnabled; }
    void setKeyboardEnabled(bool on);              // other keys
    bool isKeyboardEnabled() const { return m_keyboardEnabled; }

    // Touch locations are design points, y up (Touch::getLocation).
    virtual void onTouchesBegan(const std::vector<Touch*>& touches);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches);
    virtual void keyBackClicked();
    // Return true when the key was used.
    virtual bool keyPressed(Key key);
    virtual bool keyReleased(Key key);

protected:
    bool m_touchEnabled = false;
    bool m_keypadEnabled = false;
    bool m_keyboardEnabled = false;
};

// A layer filled with one colour (its opacity is the colour's alpha).
class LayerColor : public Layer {
public:
    static LayerColor* create();                   // transparent black
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);
    void draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity) override;
};

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
};

}  // namespace stage
