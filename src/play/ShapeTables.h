// Data of the twenty piece shapes: block order, spawn layout, rotation states, wall kicks,
// block picture and motion-trail offsets. Read by ShapeBrickObject (BrickShapes.cpp).
//
// Offsets are (column, row) from the piece's reference cell, rows growing upward; the k-th
// offset of a list is where block k of the piece stands. Turning +1 goes 0 -> 1 -> 2 -> 3.
#pragma once

#include "play/TextureManager.h"

// Constant geometry for every piece type, plus one lookup that shifts a piece sideways before it
// turns. A piece takes its row of kShapes by type number, stands its blocks at the spawn offsets,
// and after a turn uses the offsets of the new state instead. For a turn, kickedColumn comes
// first, with the state being entered, and the offsets are then added to the column it returns.
// Lists shorter than their arrays are padded with zeros, so the counts decide how far each list
// may be read.
struct CellOffset {
    // Either part may be negative. With the reference cell at column 4, row 10, the offset {-1, 2}
    // is column 3, row 12.
    int dx, dy;
};

// Before a turn into one of the states of `intoStates` (bit s = state s), a reference column
// equal to `from` becomes `to`.
struct WallKick {
    // Tests the state being entered, not the one being left, so one entry serves both turning
    // directions.
    unsigned intoStates;
    // Matched by equality, not as a range, so each column that needs a shift has its own entry.
    // Type 0 lying flat spans offsets -1 to 2 and fits ten columns only from reference column 1 to
    // 7, hence 0 to 1, 8 to 7 and 9 to 7.
    int from, to;
};

// Offset in points from block 0's screen position to trail k.
struct TrailOffset {
    // Measured from block 0, not from the reference cell, so changing the block order of a state
    // also moves its trails. In type 0, state 1, block 0 is the rightmost block, and -132, -88,
    // -44 and 0 step 44 points per column across all four.
    int dx, dy;
};

// The rows of kShapes fill this struct by position: moving or inserting a field means changing all
// twenty rows with it.
struct ShapeDef {
    const char* name;
    // Number of valid entries in spawn and in each used row of states, at most 5. A padded entry
    // reads {0, 0}, which looks just like a real block on the reference cell, so loops must stop
    // here.
    int blockCount;
    // A pointer to member rather than a texture, so the table can be a compile-time constant; the
    // picture is looked up through a TextureManager object when needed. Several types share one
    // picture, for example 0, 7 and 12.
    stage::Texture2D* TextureManager::*texture;  // block picture, also the guide's
    // When false, states holds only zeros, and reading it would put all the blocks on the
    // reference cell.
    bool turns;                                  // false: spawn layout for life, state 0
    // Kept apart from states[0] because the two can differ: type 3 starts one row lower, and type
    // 12 has block 0 at {-1, 0} here but at {0, 0} in state 0.
    CellOffset spawn[5];
    // Indexed by state, then block. Shapes that look the same after half a turn repeat their rows,
    // so all four states can be read alike. The reference cell may be empty: type 0 in state 1 has
    // all its blocks two rows above it.
    CellOffset states[4][5];
    int kickCount;
    // Tried in order, and only the first match applies.
    WallKick kicks[3];
    // One trail for each column the shape covers in that state: type 0 has 1 upright and 4 lying
    // flat.
    int trailCount[4];
    // Not always listed left to right: type 18 in state 0 goes -44, 0, -88.
    TrailOffset trails[4][4];
};

// Binary 1010: matches turns into states 1 and 3, not into 0 or 2.
constexpr unsigned kInto1And3 = (1u << 1) | (1u << 3);
// The state must already be wrapped to 0..3; shifting by a negative amount is undefined.
constexpr unsigned kInto(int state) {
    return 1u << state;
}

// Indexed by piece type number.
// clang-format off
inline constexpr ShapeDef kShapes[20] = {
    // 0
    {"BrickObjectI", 4, &TextureManager::m_brickI, true,
     {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
     {{{0, 0}, {0, 1}, {0, 2}, {0, 3}},
      {{2, 2}, {1, 2}, {0, 2}, {-1, 2}},
      {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
      {{2, 2}, {1, 2}, {0, 2}, {-1, 2}}},
     3, {{kInto1And3, 0, 1}, {kInto1And3, 8, 7}, {kInto1And3, 9, 7}},
     {1, 4, 1, 4},
     {{{0, 110}},
      {{-132, -22}, {-88, -22}, {-44, -22}, {0, -22}},
      {{0, 110}},
      {{-132, -22}, {-88, -22}, {-44, -22}, {0, -22}}}},
    // 1
    {"BrickObjectL", 4, &TextureManager::m_brickL, true,
     {{0, 0}, {0, 1}, {0, 2}, {-1, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {-1, 2}},
      {{1, 1}, {1, 0}, {0, 0}, {-1, 0}},
      {{0, 0}, {-1, 0}, {-1, 1}, {-1, 2}},
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}}},
     1, {{kInto1And3, 9, 8}},
     {2, 3, 2, 3},
     {{{-44, 66}, {0, 66}},
      {{-88, -66}, {-44, -66}, {0, -22}},
      {{-44, 66}, {0, -22}},
      {{-88, -22}, {-44, -22}, {0, -22}}}},
    // 2
    {"BrickObjectLF", 4, &TextureManager::m_brickLF, true,
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {1, 2}},
      {{1, 0}, {1, 1}, {0, 1}, {-1, 1}},
      {{-1, 0}, {0, 0}, {0, 1}, {0, 2}},
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 2}}},
     2, {{kInto(1), 0, 1}, {kInto(3), 9, 8}},
     {2, 3, 2, 3},
     {{{0, 66}, {44, 66}},
      {{-88, 22}, {-44, 22}, {0, 22}},
      {{44, 66}, {0, -22}},
      {{-44, -22}, {0, -22}, {-88, 22}}}},
    // 3: spawns one row below its state-0 layout
    {"BrickObjectM", 4, &TextureManager::m_brickM, true,
     {{0, -1}, {-1, 0}, {0, 0}, {1, 0}},
     {{{0, 0}, {-1, 1}, {0, 1}, {1, 1}},
      {{-1, 1}, {0, 2}, {0, 1}, {0, 0}},
      {{0, 2}, {1, 1}, {0, 1}, {-1, 1}},
      {{1, 1}, {0, 0}, {0, 1}, {0, 2}}},
     2, {{kInto(0), 0, 1}, {kInto(2), 9, 8}},
     {3, 2, 3, 2},
     {{{-44, 22}, {0, 22}, {44, 22}},
      {{0, -22}, {44, 22}},
      {{-44, -22}, {0, 22}, {44, -22}},
      {{0, -22}, {-44, 22}}}},
    // 4
    {"BrickObjectN", 4, &TextureManager::m_brickN, true,
     {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}},
     {{{0, 0}, {0, 1}, {-1, 1}, {-1, 2}},
      {{0, 1}, {-1, 1}, {-1, 0}, {-2, 0}},
      {{0, 0}, {0, 1}, {-1, 1}, {-1, 2}},
      {{0, 1}, {-1, 1}, {-1, 0}, {-2, 0}}},
     1, {{kInto1And3, 1, 2}},
     {2, 3, 2, 3},
     {{{0, 22}, {-44, 66}},
      {{-44, -22}, {0, -22}, {-88, -66}},
      {{0, 22}, {-44, 66}},
      {{-44, -22}, {0, -22}, {-88, -66}}}},
    // 5
    {"BrickObjectNF", 4, &TextureManager::m_brickNF, true,
     {{0, 0}, {0, 1}, {1, 1}, {1, 2}},
     {{{0, 0}, {0, 1}, {1, 1}, {1, 2}},
      {{-1, 1}, {0, 1}, {0, 0}, {1, 0}},
      {{0, 0}, {0, 1}, {1, 1}, {1, 2}},
      {{-1, 1}, {0, 1}, {0, 0}, {1, 0}}},
     1, {{kInto1And3, 0, 1}},
     {2, 3, 2, 3},
     {{{0, 22}, {44, 66}},
      {{0, -22}, {44, -22}, {88, -66}},
      {{0, 22}, {44, 66}},
      {{0, -22}, {44, -22}, {88, -66}}}},
    // 6: does not turn
    {"BrickObjectS", 4, &TextureManager::m_brickS, false,
     {{0, 0}, {0, 1}, {1, 0}, {1, 1}},
     {},
     0, {},
     {2, 0, 0, 0},
     {{{0, 22}, {44, 22}}}},
    // 7: does not turn; its block stands one row above the reference cell
    {"BrickObject1", 1, &TextureManager::m_brickI, false,
     {{0, 1}},
     {},
     0, {},
     {1, 0, 0, 0},
     {{{0, -22}}}},
    // 8
    {"BrickObject2I", 2, &TextureManager::m_brickL, true,
     {{0, 0}, {0, 1}},
     {{{0, 0}, {0, 1}}, {{1, 1}, {0, 1}}, {{0, 0}, {0, 1}}, {{1, 1}, {0, 1}}},
     1, {{kInto1And3, 9, 8}},
     {1, 2, 1, 2},
     {{{0, -22}}, {{-44, -22}, {0, -22}}, {{0, -22}}, {{-44, -22}, {0, -22}}}},
    // 9
    {"BrickObject2L", 2, &TextureManager::m_brickLF, true,
     {{0, 0}, {1, 1}},
     {{{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}, {{0, 0}, {1, 1}}, {{1, 0}, {0, 1}}},
     0, {},
     {2, 2, 2, 2},
     {{{0, -22}, {44, 22}}, {{-44, -22}, {0, -66}}, {{0, -22}, {44, 22}}, {{-44, -22}, {0, -66}}}},
    // 10
    {"BrickObject3I", 3, &TextureManager::m_brickM, true,
     {{0, 0}, {0, 1}, {0, 2}},
     {{{0, 0}, {0, 1}, {0, 2}},
      {{1, 2}, {0, 2}, {-1, 2}},
      {{0, 0}, {0, 1}, {0, 2}},
      {{1, 2}, {0, 2}, {-1, 2}}},
     2, {{kInto1And3, 0, 1}, {kInto1And3, 9, 8}},
     {1, 3, 1, 3},
     {{{0, 110}},
      {{-88, -22}, {-44, -22}, {0, -22}},
      {{0, 110}},
      {{-88, -22}, {-44, -22}, {0, -22}}}},
    // 11
    {"BrickObject3L", 3, &TextureManager::m_brickN, true,
     {{0, 0}, {0, 1}, {-1, 1}},
     {{{0, 0}, {0, 1}, {-1, 1}},
      {{-1, 0}, {0, 0}, {0, 1}},
      {{0, 0}, {-1, 0}, {-1, 1}},
      {{-1, 0}, {-1, 1}, {0, 1}}},
     0, {},
     {2, 2, 2, 2},
     {{{-44, 66}, {0, 66}}, {{0, -22}, {44, 22}}, {{-44, -22}, {0, -66}}, {{0, -22}, {44, -22}}}},
    // 12: spawns with the state-0 cells in another order
    {"BrickObject5C", 5, &TextureManager::m_brickI, true,
     {{-1, 0}, {0, 0}, {0, 1}, {0, 2}, {-1, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-1, 0}},
      {{1, 2}, {1, 1}, {0, 1}, {-1, 1}, {-1, 2}},
      {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}},
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {1, 0}}},
     2, {{kInto(1), 9, 8}, {kInto(3), 0, 1}},
     {2, 3, 2, 3},
     {{{0, 66}, {44, 66}},
      {{-88, -66}, {-44, -110}, {0, -66}},
      {{-44, 66}, {0, 66}},
      {{-88, -22}, {-44, -22}, {0, -22}}}},
    // 13
    {"BrickObject5LL", 5, &TextureManager::m_brickS, true,
     {{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-2, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-2, 2}},
      {{0, 1}, {0, 0}, {-1, 0}, {-2, 0}, {0, 2}},
      {{-1, 0}, {-2, 0}, {-2, 1}, {-2, 2}, {0, 0}},
      {{0, 2}, {-1, 2}, {-2, 2}, {-2, 1}, {-2, 0}}},
     0, {},
     {3, 3, 3, 3},
     {{{-88, 66}, {-44, 66}, {0, 66}},
      {{-88, -66}, {-44, -66}, {0, 22}},
      {{-44, 66}, {0, -22}, {44, -22}},
      {{-88, -22}, {-44, -22}, {0, -22}}}},
    // 14
    {"BrickObject5SL", 5, &TextureManager::m_brickL, true,
     {{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-1, 1}},
     {{{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {-1, 1}},
      {{1, 2}, {1, 1}, {0, 1}, {-1, 1}, {0, 2}},
      {{0, 0}, {-1, 0}, {-1, 1}, {-1, 2}, {0, 1}},
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {0, 0}}},
     1, {{kInto1And3, 9, 8}},
     {2, 3, 2, 3},
     {{{-44, 66}, {0, 66}},
      {{-88, -66}, {-44, -22}, {0, -22}},
      {{-44, 66}, {0, 22}},
      {{-88, -22}, {-44, -22}, {0, -22}}}},
    // 15
    {"BrickObject5SLF", 5, &TextureManager::m_brickLF, true,
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}},
     {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}},
      {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {0, 0}},
      {{-1, 0}, {0, 0}, {0, 1}, {0, 2}, {-1, 1}},
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 2}, {0, 2}}},
     3, {{kInto(1), 0, 1}, {kInto(1), 9, 8}, {kInto(3), 9, 8}},
     {2, 3, 2, 3},
     {{{0, 66}, {44, 66}},
      {{-88, 22}, {-44, 22}, {0, 22}},
      {{44, 66}, {0, 22}},
      {{-88, 22}, {-44, 22}, {0, -22}}}},
    // 16: spawns with the state-0 cells in another order
    {"BrickObject5T", 5, &TextureManager::m_brickNF, true,
     {{0, 0}, {0, 1}, {-1, 2}, {0, 2}, {1, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {1, 2}},
      {{1, 0}, {1, 1}, {1, 2}, {-1, 1}, {0, 1}},
      {{0, 0}, {0, 1}, {0, 2}, {-1, 0}, {1, 0}},
      {{-1, 0}, {-1, 1}, {-1, 2}, {0, 1}, {1, 1}}},
     0, {},
     {3, 3, 3, 3},
     {{{-44, 66}, {0, 66}, {44, 66}},
      {{-88, 22}, {-44, 22}, {0, 66}},
      {{-44, -22}, {0, 66}, {44, -22}},
      {{0, 66}, {44, 22}, {88, 22}}}},
    // 17: does not turn
    {"BrickObject5X", 5, &TextureManager::m_brickM, false,
     {{0, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 2}},
     {},
     0, {},
     {3, 0, 0, 0},
     {{{-44, 22}, {0, 66}, {44, 22}}}},
    // 18: spawns with the state-0 cells in another order
    {"BrickObject5Z", 5, &TextureManager::m_brickL, true,
     {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {-1, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {-1, 2}, {1, 0}},
      {{1, 2}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}},
      {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {-1, 2}},
      {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {1, 2}}},
     0, {},
     {3, 3, 3, 3},
     {{{-44, 66}, {0, -22}, {-88, 66}},
      {{-88, -66}, {-44, -66}, {0, -22}},
      {{-44, 66}, {0, -22}, {-88, 66}},
      {{-88, -66}, {-44, -66}, {0, -22}}}},
    // 19: spawns with the state-0 cells in another order
    {"BrickObject5ZF", 5, &TextureManager::m_brickLF, true,
     {{-1, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 2}},
     {{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {-1, 0}},
      {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 2}},
      {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {-1, 0}},
      {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 2}}},
     0, {},
     {3, 3, 3, 3},
     {{{88, 66}, {44, 66}, {0, -22}},
      {{-44, 22}, {0, 22}, {-88, 66}},
      {{88, 66}, {44, 66}, {0, -22}},
      {{-44, 22}, {0, 22}, {-88, 66}}}},
};
// clang-format on

// Reference column after the wall kick of a turn into `state`.
constexpr int kickedColumn(const ShapeDef& shape, int state, int column) {
    // Returns at the first match, so a shifted column is not tested again. Type 0 entering state 1
    // at column 9 passes the entries for 0 and 8, then gets 7, and its blocks span columns 6 to 9.
    for (int i = 0; i < shape.kickCount; ++i)
        if ((shape.kicks[i].intoStates & (1u << state)) && shape.kicks[i].from == column)
            return shape.kicks[i].to;
    // No entry fits, so the piece turns in place. The grid is not consulted here, so the result
    // says nothing about whether the cells are free.
    return column;
}
