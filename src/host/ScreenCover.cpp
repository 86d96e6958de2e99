#include "host/ScreenCover.h"

#include <algorithm>
#include <cmath>

#include "platform/Director.h"
#include "platform/ScreenFit.h"
#include "platform/Sprite.h"
#include "platform/TransitionFade.h"

namespace host {

namespace {

// The box of a node's content rectangle in design points (the node is not turned).
stage::Rect worldBox(const stage::Node* node) {
    const stage::Size size = node->getContentSize();
    const stage::AffineTransform t = node->nodeToWorldTransform();
    const stage::Vec2 a = t.apply({0, 0}), b = t.apply({size.width, size.height});
    return stage::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

bool covers(const stage::Rect& box, const stage::Rect& area) {
    constexpr float kSlack = 0.5f;  // half a point: what rounding leaves of an exact cover
    return box.getMinX() <= area.getMinX() + kSlack && box.getMaxX() >= area.getMaxX() - kSlack &&
           box.getMinY() <= area.getMinY() + kSlack && box.getMaxY() >= area.getMaxY() - kSlack;
}

// A picture scaled alike on both axes keeps its shape; one stretched (a dim) stretches on.
// A turned subtree is left alone: its boxes are not upright.
void extendCovers(stage::Node* node, const stage::Rect& before) {
    if (!node->isVisible() || node->getRotation() != 0) return;
    for (stage::Node* child : node->getChildren()) extendCovers(child, before);
    if (!dynamic_cast<stage::Sprite*>(node) || !node->getParent()) return;
    const stage::Size size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0 || !covers(worldBox(node), before)) return;
    stage::extendToScreen(node, node->getScaleX() == node->getScaleY() ? stage::Cover::KeepShape
                                                                        : stage::Cover::Stretch);
}

}  // namespace

void keepCoveringScreen(const stage::Rect& visibleBefore) {
    stage::Director* director = stage::Director::getInstance();
    const stage::Rect now = director->getVisibleRect();
    if (now.equals(visibleBefore)) return;
    stage::Scene* scene = director->getRunningScene();
    if (!scene) return;
    extendCovers(scene, visibleBefore);
    // A fade holds the scene going and the scene to come beside it, not as children.
    if (auto* fade = dynamic_cast<stage::TransitionFade*>(scene)) {
        if (stage::Scene* in = fade->getInScene()) extendCovers(in, visibleBefore);
        if (stage::Scene* out = fade->getOutScene()) extendCovers(out, visibleBefore);
    }
}

}  // namespace host
