// Menus of two-picture buttons: pressing, tracking and firing.
#include "platform/Menu.h"

#include <algorithm>
#include <cmath>

#include "platform/Director.h"
#include "platform/Touch.h"
#include "platform/TouchDispatcher.h"

namespace stage {

namespace {

// The touch is over the item when it falls inside the item's content, in the item's own
// space (so scaled or turned menus and items hit where they are drawn).
bool isOver(const MenuItem* item, const Touch* touch) {
    const Vec2 local = item->convertToNodeSpace(touch->getLocation());
    const Size& size = item->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

float s_minimumTouchSize = 0;

// The item's picture as a box of the design canvas (the bounds of its turned corners).
Rect worldBox(const MenuItem* item) {
    const Size& size = item->getContentSize();
    return item->nodeToWorldTransform().applyToRect(Rect(0, 0, size.width, size.height));
}

// How far a point lies outside a box (0 inside).
float distanceTo(const Rect& box, const Vec2& p) {
    const float dx = std::max({box.getMinX() - p.x, 0.0f, p.x - box.getMaxX()});
    const float dy = std::max({box.getMinY() - p.y, 0.0f, p.y - box.getMaxY()});
    return std::sqrt(dx * dx + dy * dy);
}

// The item's touch area: its picture grown about its centre to the minimum size each way.
Rect touchArea(const MenuItem* item) {
    Rect box = worldBox(item);
    const float growX = std::max(0.0f, s_minimumTouchSize - box.size.width) / 2;
    const float growY = std::max(0.0f, s_minimumTouchSize - box.size.height) / 2;
    return Rect(box.origin.x - growX, box.origin.y - growY, box.size.width + 2 * growX, box.size.height + 2 * growY);
}

// Over the item, or inside its larger touch area: where a pressed item still counts.
bool isNear(const MenuItem* item, const Touch* touch) {
    return isOver(item, touch) || (s_minimumTouchSize > 0 && touchArea(item).containsPoint(touch->getLocation()));
}

}  // namespace

// ---- MenuItem -------------------------------------------------------------------------------

MenuItem::MenuItem() { m_anchorPoint = Vec2(0.5f, 0.5f); }

void MenuItem::selected() { m_selected = true; }

void MenuItem::unselected() { m_selected = false; }

// The handler may remove the menu, the item or the whole scene: nothing here is touched
// after the call.
void MenuItem::activate() {
    if (!m_enabled) return;
    if (m_callback) {
        std::function<void(Ref*)> callback = m_callback;
        callback(this);
    } else if (m_target && m_handler) {
        (m_target->*m_handler)(this);
    }
}

void MenuItem::setTarget(Ref* target, MenuHandler handler) {
    m_target = target;
    m_handler = handler;
}

void MenuItem::setCallback(std::function<void(Ref*)> callback) { m_callback = std::move(callback); }

Rect MenuItem::rect() const {
    return Rect(m_position.x - m_contentSize.width * m_anchorPoint.x,
                m_position.y - m_contentSize.height * m_anchorPoint.y, m_contentSize.width, m_contentSize.height);
}

// ---- MenuItemSprite -------------------------------------------------------------------------

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, MenuHandler handler) {
    auto* item = new MenuItemSprite();
    if (!item->initWithImages(normal, selected)) {
        delete item;
        return nullptr;
    }
    item->setTarget(target, handler);
    item->autorelease();
    return item;
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, std::function<void(Ref*)> callback) {
    auto* item = new MenuItemSprite();
    if (!item->initWithImages(normal, selected)) {
        delete item;
        return nullptr;
    }
    item->setCallback(std::move(callback));
    item->autorelease();
    return item;
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected) {
    if (!normal || normal->getParent() || (selected && selected->getParent()) || normal == selected) return false;
    m_normal = normal;
    normal->setAnchorPoint(Vec2(0, 0));
    normal->setPosition(0, 0);
    addChild(normal);
    if (selected) {
        m_selectedImage = selected;
        selected->setAnchorPoint(Vec2(0, 0));
        selected->setPosition(0, 0);
        selected->setVisible(false);
        addChild(selected);
    }
    setContentSize(normal->getContentSize());
    return true;
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    if (!m_selectedImage) return;
    m_normal->setVisible(false);
    m_selectedImage->setVisible(true);
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!m_selectedImage) return;
    m_normal->setVisible(true);
    m_selectedImage->setVisible(false);
}

// ---- Menu -----------------------------------------------------------------------------------

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::create(MenuItem* item) { return createWithItems({item}); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
    auto* menu = new Menu();
    if (!menu->init()) {
        delete menu;
        return nullptr;
    }
    for (MenuItem* item : items)
        if (item) menu->addChild(item);
    menu->autorelease();
    return menu;
}

Menu::~Menu() { Director::getInstance()->getTouchDispatcher()->removeMenu(this); }

bool Menu::init() { return true; }

void Menu::onEnter() {
    Node::onEnter();
    Director::getInstance()->getTouchDispatcher()->addMenu(this);
}

void Menu::onExit() {
    if (m_trackedTouch) touchCancelled(m_trackedTouch);
    Director::getInstance()->getTouchDispatcher()->removeMenu(this);
    Node::onExit();
}

bool Menu::hasItem(const MenuItem* item) const { return item && item->getParent() == this; }

bool Menu::isReallyVisible() const {
    for (const Node* n = this; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// The topmost visible, enabled item under the touch.
MenuItem* Menu::itemForTouch(Touch* touch) const {
    for (size_t i = m_children.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(m_children[i]);
        if (item && item->isVisible() && item->isEnabled() && isOver(item, touch)) return item;
    }
    return nullptr;
}

void Menu::setMinimumTouchSize(float points) { s_minimumTouchSize = points > 0 ? points : 0; }

float Menu::minimumTouchSize() { return s_minimumTouchSize; }

MenuItem* Menu::itemNear(Touch* touch, float& distance) const {
    if (s_minimumTouchSize <= 0 || !m_enabled || !m_running || m_trackedTouch || !isReallyVisible()) return nullptr;
    MenuItem* nearest = nullptr;
    for (size_t i = m_children.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(m_children[i]);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        if (!touchArea(item).containsPoint(touch->getLocation())) continue;
        const float d = distanceTo(worldBox(item), touch->getLocation());
        if (!nearest || d < distance) {
            nearest = item;
            distance = d;
        }
    }
    return nearest;
}

// One touch at a time: a second finger on a menu already pressed goes elsewhere.
bool Menu::touchBegan(Touch* touch) {
    if (!m_enabled || !m_running || m_trackedTouch || !isReallyVisible()) return false;
    return claimTouch(touch, itemForTouch(touch));
}

bool Menu::claimTouch(Touch* touch, MenuItem* item) {
    if (!item || !hasItem(item) || m_trackedTouch) return false;
    m_selectedItem = item;
    m_trackedTouch = touch;
    item->selected();
    return true;
}

// The pressed item shows its selected picture while the finger is over it.
void Menu::touchMoved(Touch* touch) {
    if (touch != m_trackedTouch) return;
    if (!hasItem(m_selectedItem)) return;
    const bool over = isNear(m_selectedItem, touch);
    if (over && !m_selectedItem->isSelected()) m_selectedItem->selected();
    else if (!over && m_selectedItem->isSelected()) m_selectedItem->unselected();
}

// Releasing over the pressed item fires it, if the item and the menu are still enabled.
void Menu::touchEnded(Touch* touch) {
    if (touch != m_trackedTouch) return;
    MenuItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    m_trackedTouch = nullptr;
    if (!hasItem(item)) return;
    const bool over = isNear(item, touch);
    item->unselected();
    if (!over || !m_enabled || !item->isEnabled()) return;
    item->retain();
    item->activate();
    item->release();
}

void Menu::touchCancelled(Touch* touch) {
    if (touch != m_trackedTouch) return;
    MenuItem* item = m_selectedItem;
    m_selectedItem = nullptr;
    m_trackedTouch = nullptr;
    if (hasItem(item)) item->unselected();
}

}  // namespace stage
