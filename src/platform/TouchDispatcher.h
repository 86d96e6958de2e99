// Routes touches to menus first, then to the touch-enabled layers of the running scene;
// routes the back key and other keys to the enabled layers of the running scene.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/Layer.h"
#include "platform/Types.h"

namespace stage {

class Menu;
class Touch;

class TouchDispatcher {
public:
    void addMenu(Menu* menu);                      // on the menu's onEnter
    void removeMenu(Menu* menu);                   // on its onExit
    // Touches in design points. Ignored while a scene transition runs.
    void touchesBegan(const std::vector<std::pair<intptr_t, Vec2>>& touches);
    void touchesMoved(const std::vector<std::pair<intptr_t, Vec2>>& touches);
    void touchesEnded(const std::vector<std::pair<intptr_t, Vec2>>& touches);
    void touchesCancelled(const std::vector<std::pair<intptr_t, Vec2>>& touches);
    size_t activeTouchCount() const { return m_touches.size(); }
    void cancelAll();                              // e.g. when the scene changes

private:
    // A claimed touch stays away from the layers even after its menu has gone.
    struct Active { Touch* touch; Menu* claimedBy; bool claimed; };
    void dispatchToLayers(int phase, const std::vector<Touch*>& touches);
    Menu* claimNearest(Touch* touch);
    void finishTouches(const std::vector<std::pair<intptr_t, Vec2>>& touches, int phase);
    std::map<intptr_t, Active> m_touches;
    std::vector<Menu*> m_menus;                    // in order of entry; not retained
};

class KeypadDispatcher {
public:
    // Calls keyBackClicked() of every back-key-enabled layer of the running scene.
    void dispatchBackKey();
    // Offers the key to every keyboard-enabled layer; true when one used it.
    bool dispatchKeyPressed(Key key);
    bool dispatchKeyReleased(Key key);
};

}  // namespace stage
