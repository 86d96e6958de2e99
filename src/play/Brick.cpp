// One square block of the well.
#include "play/Brick.h"

#include "platform/Actions.h"
#include "play/GamePlayLayer.h"

using namespace stage;

namespace {
constexpr float kCellPitch = 44;
constexpr float kWellLeft = 73;     // centre of column 0
constexpr float kWellBottom = 223;  // centre of row 0
constexpr float kBlinkStep = 0.1f;
}  // namespace

// Creates an unplaced block showing the whole texture.
Brick* Brick::brickWithTexture(Texture2D* texture) {
    Brick* brick = new Brick();
    // A missing picture still gives a block (an empty sprite), so the grid stays whole.
    if (!brick->initWithTexture(texture) && !brick->init()) {
        delete brick;
        return nullptr;
    }
    brick->m_cell = Vec2(0, 0);
    brick->m_destroyed = false;
    brick->autorelease();
    return brick;
}

// Centre of a board cell on the play layer.
Vec2 Brick::cellToScreen(const Vec2& cell) {
    return Vec2(kCellPitch * cell.x + kWellLeft, kCellPitch * cell.y + kWellBottom);
}

// Jumps to a cell; a destroyed block stays where it is.
void Brick::setPos(Vec2 cell) {
    if (m_destroyed) return;
    m_cell = cell;
    setPosition(cellToScreen(cell));
}

void Brick::setPos(float column, float row) {
    setPos(Vec2(column, row));
}

// Two blinks, then marked destroyed and taken off the play layer.
void Brick::destroy(bool /*animated*/) {
    runAction(Sequence::create(FadeIn::create(kBlinkStep), FadeOut::create(kBlinkStep),
                               FadeIn::create(kBlinkStep), FadeOut::create(kBlinkStep),
                               CallFunc::create(this, &Brick::spriteDestroy),
                               CallFuncN::create(this, &Brick::spriteFinished)));
}

void Brick::spriteDestroy() {
    m_destroyed = true;
}

// Takes a node off the play layer with clean-up (its owner's references keep it alive).
void Brick::spriteFinished(Node* node) {
    if (!node || !node->getParent()) return;
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (layer && node->getParent() == layer)
        layer->removeChild(node, true);
    else
        node->removeFromParentAndCleanup(true);
}
