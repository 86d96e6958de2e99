// One square block of the well: a sprite that knows its board cell.
//
// Cells are (column, row), row 0 at the bottom, 44 points apart; the centre of cell (c, r) is
// at (44c + 73, 44r + 223) on the play layer.
#pragma once

#include "platform/Sprite.h"
#include "platform/Types.h"

namespace stage {
class Texture2D;
}

class Brick : public stage::Sprite {
public:
    // A block showing the whole texture, not placed and without parent (autoreleased).
    static Brick* brickWithTexture(stage::Texture2D* texture);

    // Screen point of the centre of a board cell.
    static stage::Vec2 cellToScreen(const stage::Vec2& cell);
    static stage::Vec2 cellToScreen(float column, float row) {
        return cellToScreen(stage::Vec2(column, row));
    }

    // Moves the block to a cell at once; ignored once the block is destroyed.
    virtual void setPos(stage::Vec2 cell);
    virtual void setPos(float column, float row);
    // Two blinks over 0.4 s, then the block marks itself destroyed and leaves the play layer.
    virtual void destroy(bool animated);

    void spriteDestroy();
    void spriteFinished(stage::Node* node);

    stage::Vec2 m_cell;
    bool m_destroyed = false;

protected:
    Brick() = default;
};
