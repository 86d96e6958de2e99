// Keyboard and game-pad focus over the buttons of a screen, or of the popup open on it.
//
// A screen keeps one KeyFocus and hands it every key together with the node whose buttons
// are in play now (the screen itself, or its open popup). The arrows and the d-pad move the
// focus to the nearest button in that direction, Tab to the next one; Enter, Space and the
// pad's A press the focused button as a tap would. The focused button shows its pressed
// picture over a pulsing frame. Until the first arrow the frame is hidden and the focus
// rests on the first button (or the one marked as the focus rest), so Enter presses that one.
#pragma once

#include <vector>

#include "platform/Layer.h"
#include "platform/Menu.h"
#include "platform/Node.h"
#include "platform/Types.h"

namespace stage {

class KeyFocus {
public:
    enum class Direction { Up, Down, Left, Right };

    KeyFocus() = default;
    ~KeyFocus();
    KeyFocus(const KeyFocus&) = delete;
    KeyFocus& operator=(const KeyFocus&) = delete;

    // True when the key moved the focus or pressed a button of root's buttons.
    bool keyPressed(Key key, Node* root);

    // Drops the focus and takes the frame away (e.g. when the screen leaves).
    void clear();

    MenuItem* focused() const { return m_item; }
    bool isShown() const { return m_highlight != nullptr; }

    // The buttons that can take the focus under root, in drawing order: enabled items of
    // enabled, visible, running menus whose centre is on screen.
    static std::vector<MenuItem*> buttons(Node* root);
    // The button nearest to `from` in the direction, or null.
    static MenuItem* nearest(const std::vector<MenuItem*>& buttons, MenuItem* from,
                                    Direction direction);
    static Vec2 centre(const MenuItem* item);   // on the canvas

    static constexpr int kTagHighlight = 0x4B46;

private:
    void focus(MenuItem* item, bool show);
    void press();

    MenuItem* m_item = nullptr;             // retained while focused
    Node* m_highlight = nullptr;            // child of m_item, retained
    Node* m_root = nullptr;                 // the buttons' node of the last key
};

}  // namespace stage
