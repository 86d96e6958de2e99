// The falling piece: an ordered list of blocks (children of the play layer), a reference cell,
// a rotation state and the landed flag. The shape-specific parts are virtual; the twenty
// shapes live in play/BrickShapes.h.
#pragma once

#include "platform/Ref.h"
#include "platform/Types.h"
#include "play/Brick.h"

class GorvelBoard;

class BrickObject {
public:
    BrickObject();
    // Virtual so that the board can delete any shape through this type; releases m_bricks
    // (the blocks themselves live on in the grid or on the play layer).
    virtual ~BrickObject();
    BrickObject(const BrickObject&) = delete;
    BrickObject& operator=(const BrickObject&) = delete;

    // ---- shape operations (the base versions do nothing) -----------------------------------
    virtual bool init(int column, int row);
    virtual void rotate(int dir);
    virtual bool isRotated(int dir, int row);
    virtual void showGlowBrick();
    virtual void defaultGlowBrick();  // landing guide; shared by every shape
    virtual void showStreak();

    // ---- moves ------------------------------------------------------------------------------
    bool isMovedDown();
    void moveDown();
    void update(float dt);  // one gravity step
    bool isMoveLeft();
    bool isMoveRight();
    void moveLeftRight(int dir);
    void moveDownFast();  // hard drop

    stage::RefVector<Brick> m_bricks;
    int m_rotation = 0;
    stage::Vec2 m_pos;
    bool m_landed = false;

protected:
    // The board of the running play layer (null when there is none).
    static GorvelBoard* board();
    // The landing row search shared by the guide and the hard drop: fills the guide sprites
    // onto the blocks, then returns false when the shape does not fit at the start row, else
    // the lowest row the shape's bottom can reach (best) and the piece's lowest row.
    bool findLanding(int& best, int& minRow);
};
