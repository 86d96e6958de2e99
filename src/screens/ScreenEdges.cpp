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
    Director* director = Director::getInstance();
    const Rect safe = director->getSafeRect();
    const float canvasTop = director->getWinSize().height;
    if (safe.getMaxY() <= canvasTop) return;
    // The rise in the parent's space (the parent may be scaled).
    Node* parent = picture->getParent();
    const float x = safe.getMidX();
    const float rise = parent->convertToNodeSpace(Vec2(x, safe.getMaxY())).y -
                       parent->convertToNodeSpace(Vec2(x, canvasTop)).y;
    picture->setPositionY(picture->getPositionY() + rise);
}
