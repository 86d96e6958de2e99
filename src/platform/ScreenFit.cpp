// Backgrounds and dims that reach every edge of the screen.
#include "platform/ScreenFit.h"

#include <algorithm>
#include <cmath>

#include "platform/Director.h"
#include "platform/Node.h"

namespace stage {

namespace {

// The box a node covers in its parent's space, from its anchor, size and scale.
Rect boxInParent(const Node* node) {
    const Size size = node->getContentSize();
    const float w = size.width * node->getScaleX(), h = size.height * node->getScaleY();
    const Vec2 anchor = node->getAnchorPoint();
    const Vec2 p = node->getPosition();
    return Rect(p.x - anchor.x * w, p.y - anchor.y * h, w, h);
}

bool covers(const Rect& box, const Rect& area) {
    // Within a hundredth of a point counts: float rounding must not move a picture.
    constexpr float kSlack = 0.01f;
    return box.getMinX() <= area.getMinX() + kSlack && box.getMaxX() >= area.getMaxX() - kSlack &&
           box.getMinY() <= area.getMinY() + kSlack && box.getMaxY() >= area.getMaxY() - kSlack;
}

}  // namespace

Rect visibleRectIn(const Node* parent) {
    const Rect visible = Director::getInstance()->getVisibleRect();
    if (!parent) return visible;
    const Vec2 a = parent->convertToNodeSpace(visible.origin);
    const Vec2 b = parent->convertToNodeSpace(Vec2(visible.getMaxX(), visible.getMaxY()));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

void extendToCover(Node* node, const Rect& area, Cover how) {
    if (!node) return;
    const Size size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    const Rect box = boxInParent(node);
    if (covers(box, area)) return;
    // Grow about the node's own middle until it reaches the farthest edge of the area.
    const float midX = box.getMidX(), midY = box.getMidY();
    const float halfW = std::max(midX - area.getMinX(), area.getMaxX() - midX);
    const float halfH = std::max(midY - area.getMinY(), area.getMaxY() - midY);
    float sx = std::max(node->getScaleX(), 2 * halfW / size.width);
    float sy = std::max(node->getScaleY(), 2 * halfH / size.height);
    if (how == Cover::KeepShape) sx = sy = std::max(sx, sy);
    node->setScale(sx, sy);
    const Vec2 anchor = node->getAnchorPoint();
    node->setPosition(midX + (anchor.x - 0.5f) * size.width * sx, midY + (anchor.y - 0.5f) * size.height * sy);
}

void extendToScreen(Node* node, Cover how) {
    if (!node) return;
    extendToCover(node, visibleRectIn(node->getParent()), how);
}

void extendAcrossScreen(Node* band) {
    if (!band || !band->getParent()) return;
    const Rect screen = visibleRectIn(band->getParent());
    const float height = band->getContentSize().height * band->getScaleY();
    const float bottom = band->getPositionY() - band->getAnchorPoint().y * height;
    extendToCover(band, Rect(screen.getMinX(), bottom, screen.size.width, height), Cover::Stretch);
}

}  // namespace stage
