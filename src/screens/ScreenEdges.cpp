// Pictures that reach the edges of the screen, or sit at them.
#include "screens/ScreenEdges.h"

#include "platform/stage.h"

using namespace stage;

void stretchAcrossScreen(Node* band) {
    if (!band || !band->getParent()) return;
    const Rect screen = visibleRectIn(band->getParent());
    const float height = band->getContentSize().height * band->getScaleY();
    const float bottom = band->getPositionY() - band->getAnchorPoint().y * height;
    extendToCover(band, Rect(screen.getMinX(), bottom, screen.size.width, height), Cover::Stretch);
}

void raiseToScreenTop(Node* picture) {
    if (!picture || !picture->getParent()) return;
    Node* parent = picture->getParent();
    const Rect safe = Director::getInstance()->getSafeRect();
    const float safeTop = parent->convertToNodeSpace(Vec2(safe.getMidX(), safe.getMaxY())).y;
    const float height = picture->getContentSize().height * picture->getScaleY();
    const float top = picture->getPositionY() + (1 - picture->getAnchorPoint().y) * height;
    if (safeTop > top) picture->setPositionY(picture->getPositionY() + safeTop - top);
}
