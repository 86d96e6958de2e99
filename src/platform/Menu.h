// Menus of two-picture buttons.
//
// A touch that begins on an enabled item of a visible, running, enabled menu is claimed by
// that menu (the menu entered most recently asks first) and reaches no layer. While it is
// down the item shows its selected picture when the finger is over it; releasing it over the
// item fires the handler. Disabled menus and items ignore touches.
#pragma once

#include <functional>
#include <vector>

#include "platform/Node.h"

namespace stage {

class Touch;

using MenuHandler = void (Ref::*)(Ref* sender);

// Turns a member function of any class derived from Ref into a MenuHandler.
template <class T>
MenuHandler menuHandler(void (T::*handler)(Ref*)) {
    return static_cast<MenuHandler>(handler);
}

class MenuItem : public Node {
public:
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    bool isSelected() const { return m_selected; }
    virtual void selected();
    virtual void unselected();
    virtual void activate();                       // calls the handler with this item
    void setTarget(Ref* target, MenuHandler handler);
    void setCallback(std::function<void(Ref*)> callback);
    Rect rect() const;                             // hit area in the menu's space
    // The button the keyboard focus rests on when it comes to a group of buttons (the safe
    // answer of a question) instead of the first one.
    void setFocusRest(bool on) { m_focusRest = on; }
    bool isFocusRest() const { return m_focusRest; }

protected:
    MenuItem();
    bool m_enabled = true;
    bool m_focusRest = false;
    bool m_selected = false;
    Ref* m_target = nullptr;                       // not retained: the target owns the menu
    MenuHandler m_handler = nullptr;
    std::function<void(Ref*)> m_callback;
};

// The normal picture shows, except while pressed, when the selected picture shows instead.
// Both pictures are children of the item with anchor (0, 0); the item's content size is the
// normal picture's, and the item's anchor is its centre.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, MenuHandler handler);
    static MenuItemSprite* create(Node* normal, Node* selected, std::function<void(Ref*)> callback);
    Node* getNormalImage() const { return m_normal; }
    Node* getSelectedImage() const { return m_selectedImage; }
    void selected() override;
    void unselected() override;

protected:
    MenuItemSprite() = default;
    bool initWithImages(Node* normal, Node* selected);
    Node* m_normal = nullptr;                      // children, not retained separately
    Node* m_selectedImage = nullptr;
};

// A menu is a point: its items stand around its position (an item at (0, 0) is centred on
// the menu's position).
class Menu : public Node {
public:
    static Menu* create();
    static Menu* create(MenuItem* item);
    static Menu* createWithItems(const std::vector<MenuItem*>& items);
    ~Menu() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    // Touch dispatcher side.
    bool touchBegan(Touch* touch);                 // true when the menu claims the touch
    void touchMoved(Touch* touch);
    void touchEnded(Touch* touch);
    void touchCancelled(Touch* touch);
    MenuItem* itemForTouch(Touch* touch) const;
    bool isReallyVisible() const;                  // this menu and all its ancestors

    // The smallest touch area of a button, in design points each way (0, the default: each
    // item's own rectangle). A host that knows how large a design point is on its screen sets
    // it, so that a small picture still takes a thumb. The larger area is invisible and only
    // counts where a touch hits no button exactly; where two such areas meet, the nearer
    // button takes the touch, so no area reaches into another button's.
    static void setMinimumTouchSize(float points);
    static float minimumTouchSize();
    // The item whose larger area holds a touch that hit no item exactly, and how far the touch
    // is from its picture (design points); null when none, or the menu takes no touch now.
    MenuItem* itemNear(Touch* touch, float& distance) const;
    // Takes a touch for an item that itemNear found, as touchBegan does for one hit exactly.
    bool claimTouch(Touch* touch, MenuItem* item);

protected:
    Menu() = default;
    bool m_enabled = true;
    MenuItem* m_selectedItem = nullptr;            // the item the tracked touch began on
    Touch* m_trackedTouch = nullptr;               // held by the touch dispatcher
    bool hasItem(const MenuItem* item) const;
};

}  // namespace stage
