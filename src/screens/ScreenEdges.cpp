// Pictures that reach the edges of the screen, or sit at them.
#include "screens/ScreenEdges.h"

#include "platform/stage.h"

using namespace stage;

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
