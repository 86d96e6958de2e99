// Touch routing (menus first, then layers) and key routing to the layers of the running scene.
#include "platform/TouchDispatcher.h"

#include <algorithm>

#include "platform/Director.h"
#include "platform/Menu.h"
#include "platform/Touch.h"

namespace stage {

namespace {

enum Phase { Began, Moved, Ended, Cancelled };

// The layers of the running scene that pass the test, in drawing order, each retained so a
// handler may remove any of them; whoever has left the scene meanwhile is skipped.
class LayerSnapshot {
public:
    template <class Pred>
    explicit LayerSnapshot(Pred pred) {
        Director* director = Director::getInstance();
        Node* root = director->getInputRoot() ? director->getInputRoot() : director->getRunningScene();
        if (root) collect(root, pred);
        for (Layer* l : m_layers) l->retain();
    }
    ~LayerSnapshot() {
        for (Layer* l : m_layers) l->release();
    }
    LayerSnapshot(const LayerSnapshot&) = delete;
    LayerSnapshot& operator=(const LayerSnapshot&) = delete;

    template <class Fn>
    void forEachStillRunning(Fn fn) const {
        for (Layer* l : m_layers)
            if (l->isRunning()) fn(l);
    }

private:
    template <class Pred>
    void collect(Node* node, Pred& pred) {
        if (auto* layer = dynamic_cast<Layer*>(node); layer && layer->isRunning() && pred(layer))
            m_layers.push_back(layer);
        for (Node* child : node->getChildren()) collect(child, pred);
    }
    std::vector<Layer*> m_layers;
};

// Inside the input root, when one is set (see Director::setInputRoot).
bool underInputRoot(const Node* node) {
    const Node* root = Director::getInstance()->getInputRoot();
    if (!root) return true;
    for (; node; node = node->getParent())
        if (node == root) return true;
    return false;
}

// No scene, a fade, or a scene change waiting for its pictures: the screen is changing.
bool inputBlocked() {
    Director* director = Director::getInstance();
    return !director->getRunningScene() || director->isInTransition() || director->isSceneChangeWaiting();
}

// Keeps a menu alive while one of its handlers runs.
class Hold {
public:
    explicit Hold(Ref* r) : m_ref(r) { m_ref->retain(); }
    ~Hold() { m_ref->release(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Ref* m_ref;
};

}  // namespace

// ---- menus ----------------------------------------------------------------------------------

void TouchDispatcher::addMenu(Menu* menu) {
    if (!menu) return;
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), menu), m_menus.end());
    m_menus.push_back(menu);
}

void TouchDispatcher::removeMenu(Menu* menu) {
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), menu), m_menus.end());
    for (auto& [id, active] : m_touches)
        if (active.claimedBy == menu) active.claimedBy = nullptr;
}

// ---- touches --------------------------------------------------------------------------------

void TouchDispatcher::dispatchToLayers(int phase, const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    LayerSnapshot layers([](Layer* l) { return l->isTouchEnabled(); });
    layers.forEachStillRunning([&](Layer* l) {
        switch (phase) {
        case Began: l->onTouchesBegan(touches); break;
        case Moved: l->onTouchesMoved(touches); break;
        case Ended: l->onTouchesEnded(touches); break;
        default: l->onTouchesCancelled(touches); break;
        }
    });
}

// A touch that hit no button exactly goes to the button whose larger touch area holds it and
// whose picture is nearest (the menu entered last first among equals), if any.
Menu* TouchDispatcher::claimNearest(Touch* touch) {
    if (Menu::minimumTouchSize() <= 0) return nullptr;
    Menu* best = nullptr;
    MenuItem* bestItem = nullptr;
    float bestDistance = 0;
    for (size_t i = m_menus.size(); i-- > 0;) {
        float d = 0;
        if (MenuItem* item = m_menus[i]->itemNear(touch, d); item && (!best || d < bestDistance)) {
            best = m_menus[i];
            bestItem = item;
            bestDistance = d;
        }
    }
    return best && best->claimTouch(touch, bestItem) ? best : nullptr;
}

// Each new touch asks the menus, the one entered last first; a touch no menu claims goes to
// the layers.
void TouchDispatcher::touchesBegan(const std::vector<std::pair<intptr_t, Vec2>>& touches) {
    if (inputBlocked()) return;
    std::vector<Touch*> forLayers;
    for (const auto& [id, location] : touches) {
        if (m_touches.count(id)) continue;         // already down: the host repeated itself
        Touch* touch = Touch::create(id, location);
        touch->retain();
        Menu* claimer = nullptr;
        for (size_t i = m_menus.size(); i-- > 0;) {
            if (i >= m_menus.size()) continue;
            Menu* menu = m_menus[i];
            if (underInputRoot(menu) && menu->touchBegan(touch)) {
                claimer = menu;
                break;
            }
        }
        if (!claimer) claimer = claimNearest(touch);
        m_touches[id] = Active{touch, claimer, claimer != nullptr};
        if (!claimer) forLayers.push_back(touch);
    }
    // The touches stay retained by the map while the layers look at them.
    std::vector<Touch*> held(forLayers);
    for (Touch* t : held) t->retain();
    dispatchToLayers(Began, forLayers);
    for (Touch* t : held) t->release();
}

void TouchDispatcher::touchesMoved(const std::vector<std::pair<intptr_t, Vec2>>& touches) {
    if (inputBlocked()) return;
    std::vector<Touch*> forLayers;
    for (const auto& [id, location] : touches) {
        auto it = m_touches.find(id);
        if (it == m_touches.end()) continue;
        Touch* touch = it->second.touch;
        touch->moveTo(location);
        if (!it->second.claimed) {
            forLayers.push_back(touch);
        } else if (Menu* menu = it->second.claimedBy) {
            Hold hold(menu);
            Hold holdTouch(touch);
            menu->touchMoved(touch);
        }
    }
    std::vector<Touch*> held(forLayers);
    for (Touch* t : held) t->retain();
    dispatchToLayers(Moved, forLayers);
    for (Touch* t : held) t->release();
}

void TouchDispatcher::touchesEnded(const std::vector<std::pair<intptr_t, Vec2>>& touches) {
    finishTouches(touches, Ended);
}

void TouchDispatcher::touchesCancelled(const std::vector<std::pair<intptr_t, Vec2>>& touches) {
    finishTouches(touches, Cancelled);
}

// An ending touch leaves the table before anyone hears of it, so a handler that starts
// something new finds a clean state. During a fade nothing fires: menus only let go.
void TouchDispatcher::finishTouches(const std::vector<std::pair<intptr_t, Vec2>>& touches, int phase) {
    const bool blocked = inputBlocked();
    std::vector<Touch*> forLayers;
    std::vector<Touch*> finished;
    for (const auto& [id, location] : touches) {
        auto it = m_touches.find(id);
        if (it == m_touches.end()) continue;
        Active active = it->second;
        m_touches.erase(it);
        finished.push_back(active.touch);
        if (!blocked) active.touch->moveTo(location);
        if (!active.claimed) {
            if (!blocked) forLayers.push_back(active.touch);
        } else if (active.claimedBy) {
            Hold hold(active.claimedBy);
            if (blocked || phase == Cancelled) active.claimedBy->touchCancelled(active.touch);
            else active.claimedBy->touchEnded(active.touch);
        }
    }
    dispatchToLayers(phase, forLayers);
    for (Touch* t : finished) t->release();
}

// Forgets every touch; menus let go of their items, layers hear nothing (they are leaving).
void TouchDispatcher::cancelAll() {
    std::map<intptr_t, Active> old;
    old.swap(m_touches);
    for (auto& [id, active] : old) {
        if (active.claimedBy) {
            Hold hold(active.claimedBy);
            active.claimedBy->touchCancelled(active.touch);
        }
        active.touch->release();
    }
}

// ---- keys -----------------------------------------------------------------------------------

void KeypadDispatcher::dispatchBackKey() {
    if (inputBlocked()) return;
    LayerSnapshot layers([](Layer* l) { return l->isKeypadEnabled(); });
    layers.forEachStillRunning([](Layer* l) { l->keyBackClicked(); });
}

bool KeypadDispatcher::dispatchKeyPressed(Key key) {
    if (inputBlocked()) return false;
    bool used = false;
    LayerSnapshot layers([](Layer* l) { return l->isKeyboardEnabled(); });
    layers.forEachStillRunning([&](Layer* l) { used = l->keyPressed(key) || used; });
    return used;
}

bool KeypadDispatcher::dispatchKeyReleased(Key key) {
    if (inputBlocked()) return false;
    bool used = false;
    LayerSnapshot layers([](Layer* l) { return l->isKeyboardEnabled(); });
    layers.forEachStillRunning([&](Layer* l) { used = l->keyReleased(key) || used; });
    return used;
}

}  // namespace stage
