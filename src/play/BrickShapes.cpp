// One table-driven implementation of the twenty piece shapes (data in play/ShapeTables.h).
#include "play/BrickShapes.h"

#include <cassert>

#include "platform/MotionStreak.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/ShapeTables.h"
#include "play/TextureManager.h"

using namespace stage;

namespace {
constexpr int kBlockZOrder = 3;

int wrapState(int state) {
    return ((state % 4) + 4) % 4;
}
}  // namespace

ShapeBrickObject::ShapeBrickObject(int type) : m_type(type), m_shape(&kShapes[type]) {
    assert(type >= 0 && type < 20);
}

// The block offsets of a rotation state; shapes that do not turn keep their spawn layout.
static const CellOffset* layoutOf(const ShapeDef& shape, int state) {
    return shape.turns ? shape.states[state] : shape.spawn;
}

// Creates the blocks in the spawn layout around (column, row).
bool ShapeBrickObject::init(int column, int row) {
    m_pos = Vec2(float(column), float(row));
    Texture2D* texture = TextureManager::getInstance()->*(m_shape->texture);
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    for (int k = 0; k < m_shape->blockCount; ++k) {
        Brick* brick = Brick::brickWithTexture(texture);
        brick->setPos(float(column + m_shape->spawn[k].dx), float(row + m_shape->spawn[k].dy));
        m_bricks.pushBack(brick);
        if (layer) layer->addChild(brick, kBlockZOrder);
    }
    return true;
}

// A quarter turn (+1 clockwise), with the shape's wall kick; refused when blocked or landed.
void ShapeBrickObject::rotate(int dir) {
    if (!m_shape->turns) return;
    if (!isRotated(dir, -1)) return;
    if (m_landed) return;
    int state = wrapState(m_rotation + dir);
    int column = kickedColumn(*m_shape, state, int(m_pos.x));
    int row = int(m_pos.y);
    m_rotation = state;
    m_pos.x = float(column);
    const CellOffset* cells = layoutOf(*m_shape, state);
    for (int k = 0; k < m_shape->blockCount && size_t(k) < m_bricks.size(); ++k)
        m_bricks[size_t(k)]->setPos(float(column + cells[k].dx), float(row + cells[k].dy));
}

// row < 0: would the turn by dir fit here (with the same kick)? row >= 0: does the current
// layout fit with its lowest cells in that row, in the current column?
bool ShapeBrickObject::isRotated(int dir, int row) {
    GorvelBoard* b = board();
    if (!b) return false;
    int column = int(m_pos.x);
    if (row < 0) {
        int state = m_shape->turns ? wrapState(m_rotation + dir) : 0;
        if (m_shape->turns) column = kickedColumn(*m_shape, state, column);
        int baseRow = int(m_pos.y);
        const CellOffset* cells = layoutOf(*m_shape, state);
        for (int k = 0; k < m_shape->blockCount; ++k)
            if (!b->isValid(baseRow + cells[k].dy, column + cells[k].dx)) return false;
        return true;
    }
    const CellOffset* cells = layoutOf(*m_shape, m_shape->turns ? m_rotation : 0);
    int lowest = cells[0].dy;
    for (int k = 1; k < m_shape->blockCount; ++k)
        if (cells[k].dy < lowest) lowest = cells[k].dy;
    for (int k = 0; k < m_shape->blockCount; ++k)
        if (!b->isValid(row + cells[k].dy - lowest, column + cells[k].dx)) return false;
    return true;
}

// The guide takes this shape's block picture, then shows the landing.
void ShapeBrickObject::showGlowBrick() {
    if (GamePlayLayer* layer = GamePlayLayer::gamePlayLayer)
        layer->setGlowTexture(TextureManager::getInstance()->*(m_shape->texture));
    defaultGlowBrick();
}

// Trails sit at fixed points from block 0, whatever cell block 0 occupies.
void ShapeBrickObject::showStreak() {
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    if (!layer || m_bricks.empty()) return;
    RefVector<MotionStreak>& trails = layer->getStreak();
    int state = m_shape->turns ? m_rotation : 0;
    Vec2 origin = m_bricks[0]->getPosition();
    for (int k = 0; k < m_shape->trailCount[state] && size_t(k) < trails.size(); ++k) {
        const TrailOffset& off = m_shape->trails[state][k];
        trails[size_t(k)]->setPosition(origin + Vec2(float(off.dx), float(off.dy)));
    }
}

namespace {
template <class T>
BrickObject* make() {
    return new T();
}

using Factory = BrickObject* (*)();
constexpr Factory kFactories[20] = {
    make<BrickObjectI>,  make<BrickObjectL>,   make<BrickObjectLF>,  make<BrickObjectM>,
    make<BrickObjectN>,  make<BrickObjectNF>,  make<BrickObjectS>,   make<BrickObject1>,
    make<BrickObject2I>, make<BrickObject2L>,  make<BrickObject3I>,  make<BrickObject3L>,
    make<BrickObject5C>, make<BrickObject5LL>, make<BrickObject5SL>, make<BrickObject5SLF>,
    make<BrickObject5T>, make<BrickObject5X>,  make<BrickObject5Z>,  make<BrickObject5ZF>};
}  // namespace

BrickObject* createBrickObject(int type) {
    if (type < 0 || type >= 20) return nullptr;
    return kFactories[type]();
}
