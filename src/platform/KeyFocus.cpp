#include "platform/KeyFocus.h"

#include <algorithm>
#include <cmath>

#include "platform/stage.h"

namespace stage {

namespace {

const Color3B kFrameColour(255, 200, 40);
constexpr float kFrameMargin = 12;                 // the frame stands this far around the button

void collect(Node* node, std::vector<MenuItem*>& out, const Rect& screen) {
    for (Node* child : node->getChildren()) {
        if (auto* menu = dynamic_cast<Menu*>(child)) {
            if (!menu->isRunning() || !menu->isEnabled() || !menu->isReallyVisible()) continue;
            for (Node* entry : menu->getChildren()) {
                auto* item = dynamic_cast<MenuItem*>(entry);
                if (!item || !item->isEnabled() || !item->isVisible()) continue;
                if (screen.containsPoint(KeyFocus::centre(item))) out.push_back(item);
            }
            continue;
        }
        if (child->isVisible()) collect(child, out, screen);
    }
}

Vec2 unit(KeyFocus::Direction d) {
    switch (d) {
        case KeyFocus::Direction::Up: return Vec2(0, 1);
        case KeyFocus::Direction::Down: return Vec2(0, -1);
        case KeyFocus::Direction::Left: return Vec2(-1, 0);
        case KeyFocus::Direction::Right: break;
    }
    return Vec2(1, 0);
}

bool directionOf(Key key, KeyFocus::Direction& d) {
    switch (key) {
        case Key::Up: case Key::PadUp: d = KeyFocus::Direction::Up; return true;
        case Key::Down: case Key::PadDown: d = KeyFocus::Direction::Down; return true;
        case Key::Left: case Key::PadLeft: d = KeyFocus::Direction::Left; return true;
        case Key::Right: case Key::PadRight: d = KeyFocus::Direction::Right; return true;
        default: return false;
    }
}

// The frame hides itself in any frame in which its button is not in play (its popup closed
// or slid away, the screen moved on), until the focus comes back or moves.
class FocusFrame : public Sprite {
public:
    static FocusFrame* create(Node* root) {
        auto* frame = new FocusFrame();
        if (!frame->initWithFile("gfx/DotImageColor.png")) {
            delete frame;
            return nullptr;
        }
        frame->m_root = root;
        frame->autorelease();
        return frame;
    }
    void update(float) override {
        auto* item = dynamic_cast<MenuItem*>(getParent());
        const std::vector<MenuItem*> list = KeyFocus::buttons(m_root);
        setVisible(item && std::find(list.begin(), list.end(), item) != list.end());
    }

private:
    FocusFrame() = default;
    Node* m_root = nullptr;                        // the screen, or a popup that lives as long as the game
};

}  // namespace

KeyFocus::~KeyFocus() { clear(); }

Vec2 KeyFocus::centre(const MenuItem* item) {
    const Size& size = item->getContentSize();
    return item->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

std::vector<MenuItem*> KeyFocus::buttons(Node* root) {
    std::vector<MenuItem*> found;
    if (!root) return found;
    Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size size = director->getVisibleSize();
    collect(root, found, Rect(origin.x, origin.y, size.width, size.height));
    return found;
}

// Buttons within about 60 degrees of the direction come first, nearer and straighter ahead
// better; only when there is none does anything on that side do.
MenuItem* KeyFocus::nearest(const std::vector<MenuItem*>& buttons, MenuItem* from, Direction direction) {
    if (!from) return buttons.empty() ? nullptr : buttons.front();
    const Vec2 d = unit(direction);
    const Vec2 c = centre(from);
    MenuItem* best[2] = {nullptr, nullptr};
    float bestScore[2] = {0, 0};
    for (MenuItem* b : buttons) {
        if (b == from) continue;
        const Vec2 p = centre(b);
        const float vx = p.x - c.x, vy = p.y - c.y;
        const float along = vx * d.x + vy * d.y;
        if (along <= 1) continue;
        const float across = std::fabs(vx * d.y - vy * d.x);
        const float score = along + 2 * across;
        const int pass = across <= 2 * along ? 0 : 1;
        if (!best[pass] || score < bestScore[pass]) {
            best[pass] = b;
            bestScore[pass] = score;
        }
    }
    return best[0] ? best[0] : best[1];
}

bool KeyFocus::keyPressed(Key key, Node* root) {
    const std::vector<MenuItem*> list = buttons(root);
    if (list.empty()) {
        clear();
        return false;
    }
    // A button that went away (its popup closed, it left the screen) takes the focus along.
    if (!m_item || std::find(list.begin(), list.end(), m_item) == list.end()) {
        const bool shown = isShown();
        clear();
        m_root = root;
        auto rest = std::find_if(list.begin(), list.end(), [](const MenuItem* item) { return item->isFocusRest(); });
        focus(rest != list.end() ? *rest : list.front(), shown);
    }
    m_root = root;

    Direction direction;
    if (directionOf(key, direction)) {
        if (!isShown()) focus(m_item, true);   // the first arrow shows where the focus is
        else if (MenuItem* next = nearest(list, m_item, direction)) focus(next, true);
        return true;
    }
    switch (key) {
        case Key::Tab: {
            auto it = std::find(list.begin(), list.end(), m_item);
            MenuItem* next = isShown() ? (it + 1 == list.end() ? list.front() : *(it + 1)) : m_item;
            focus(next, true);
            return true;
        }
        case Key::Enter:
        case Key::Space:
        case Key::PadA:
            press();
            return true;
        default: return false;
    }
}

void KeyFocus::focus(MenuItem* item, bool show) {
    if (item == m_item && show == isShown()) return;
    if (item) item->retain();                      // clear() may let go of the last other hold
    clear();
    if (!item) return;
    m_item = item;
    if (!show) return;
    m_item->selected();
    FocusFrame* frame = FocusFrame::create(m_root);
    if (!frame) return;
    const Size& size = item->getContentSize();
    frame->setAnchorPoint(Vec2(0.5f, 0.5f));
    frame->setPosition(size.width / 2, size.height / 2);
    frame->setScale(size.width + 2 * kFrameMargin, size.height + 2 * kFrameMargin);
    frame->setColor(kFrameColour);
    frame->setOpacity(210);
    frame->runAction(RepeatForever::create(Sequence::create(FadeTo::create(0.45f, 90), FadeTo::create(0.45f, 210))));
    item->addChild(frame, -1, kTagHighlight);
    frame->scheduleUpdate();
    m_highlight = frame;
    m_highlight->retain();
}

void KeyFocus::clear() {
    if (m_highlight) {
        m_highlight->stopAllActions();
        m_highlight->unscheduleUpdate();
        if (m_highlight->getParent()) m_highlight->removeFromParentAndCleanup(true);
        m_highlight->release();
        m_highlight = nullptr;
        if (m_item) m_item->unselected();
    }
    if (m_item) {
        m_item->release();
        m_item = nullptr;
    }
}

// The handler may replace the scene or close the popup the button is on; the button is held
// until it returns.
void KeyFocus::press() {
    MenuItem* item = m_item;
    if (!item) return;
    item->retain();
    item->activate();
    item->release();
}

}  // namespace stage
