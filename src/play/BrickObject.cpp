// The falling piece: gravity, sideways moves, the hard drop and the landing guide.
#include "play/BrickObject.h"

#include <cstdio>

#include "platform/Sprite.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "services/SoundManager.h"

using namespace stage;

namespace {
constexpr int kGuideCount = 5;

int cellColumn(const Brick* b) {
    return int(b->m_cell.x);
}
int cellRow(const Brick* b) {
    return int(b->m_cell.y);
}
}  // namespace

BrickObject::BrickObject() = default;

BrickObject::~BrickObject() = default;

GorvelBoard* BrickObject::board() {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    return layer ? layer->m_board : nullptr;
}

bool BrickObject::init(int, int) {
    return true;
}
void BrickObject::rotate(int) {}
bool BrickObject::isRotated(int, int) {
    return true;
}
void BrickObject::showGlowBrick() {}
void BrickObject::showStreak() {}

// True when every block can move one row down.
bool BrickObject::isMovedDown() {
    GorvelBoard* b = board();
    if (!b) return false;
    for (Brick* brick : m_bricks) {
        int column = cellColumn(brick), row = cellRow(brick);
        if (row - 1 < 0) return false;
        if (!b->isValid(row - 1, column)) {
            printf("isn't valid");
            return false;
        }
    }
    return true;
}

// One row down, or the landing when that is not possible.
void BrickObject::moveDown() {
    if (m_landed) return;
    if (isMovedDown()) {
        m_pos.y -= 1;
        for (Brick* brick : m_bricks) brick->setPos(brick->m_cell.x, brick->m_cell.y - 1);
    } else {
        m_landed = true;
    }
}

void BrickObject::update(float) {
    moveDown();
}

bool BrickObject::isMoveLeft() {
    GorvelBoard* b = board();
    if (!b) return false;
    for (Brick* brick : m_bricks) {
        int column = cellColumn(brick), row = cellRow(brick);
        if (column - 1 < 0 || !b->isValid(row, column - 1)) return false;
    }
    return true;
}

// The board's cell test makes column 9 the right wall.
bool BrickObject::isMoveRight() {
    GorvelBoard* b = board();
    if (!b) return false;
    for (Brick* brick : m_bricks)
        if (!b->isValid(cellRow(brick), cellColumn(brick) + 1)) return false;
    return true;
}

// One column left (-1) or right (+1), with the move sound.
void BrickObject::moveLeftRight(int dir) {
    if (m_landed) return;
    if (dir == -1 && !isMoveLeft()) return;
    if (dir == 1 && !isMoveRight()) return;
    SoundManager::getInstance()->SMPlaySoundE("sfx/BrickMove.ogg");
    m_pos.x += float(dir);
    for (Brick* brick : m_bricks) brick->setPos(brick->m_cell.x + float(dir), brick->m_cell.y);
}

// Puts the guide sprites onto the blocks, then searches downward from just above the stack
// under the piece for the lowest row its bottom fits in. False when it does not fit at the
// start row already.
bool BrickObject::findLanding(int& best, int& minRow) {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    int minColumn = 10, maxColumn = 0;
    minRow = 25;
    for (size_t i = 0; i < m_bricks.size(); ++i) {
        Brick* brick = m_bricks[i];
        if (layer && i < kGuideCount && layer->m_guideSprites[i])
            layer->m_guideSprites[i]->setPosition(brick->getPosition());
        int column = cellColumn(brick), row = cellRow(brick);
        if (column < minColumn) minColumn = column;
        if (column > maxColumn) maxColumn = column;
        if (row < minRow) minRow = row;
    }
    GorvelBoard* b = board();
    int top = b ? b->checkMaxY(minColumn, maxColumn, minRow + 1) : 0;
    int start = top + 1;
    best = 0;
    if (!isRotated(0, start)) return false;
    for (int r = start; r >= 0; --r) {
        if (!isRotated(0, r)) break;
        best = r;
    }
    return true;
}

// Shows where the piece would rest if it were dropped now.
void BrickObject::defaultGlowBrick() {
    int best = 0, minRow = 0;
    if (!findLanding(best, minRow)) return;  // the guide stays on the blocks
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (!layer) return;
    for (size_t i = 0; i < m_bricks.size() && i < kGuideCount; ++i) {
        Sprite* guide = layer->m_guideSprites[i];
        if (!guide) continue;
        Brick* brick = m_bricks[i];
        guide->setPosition(brick->getPositionX(),
                           Brick::cellToScreen(0, float(best + cellRow(brick) - minRow)).y);
    }
}

// The hard drop: the blocks jump to the landing found by the guide's search; m_pos stays.
void BrickObject::moveDownFast() {
    int best = 0, minRow = 0;
    if (findLanding(best, minRow)) {
        for (Brick* brick : m_bricks) brick->setPos(brick->m_cell.x, float(cellRow(brick) + best - minRow));
    }
    m_landed = true;
}
