// The twenty shapes: spawn layouts, turns and wall kicks, moves, the hard drop, the landing
// guide and the trails.
#include <algorithm>

#include "play/model_fixture.h"

using stage::Vec2;

namespace {

// Puts cells in a fixed order so that layouts can be compared without regard to which block is
// where. It works on a copy, leaving the caller's block order intact.
std::vector<Cell> sorted(std::vector<Cell> cells) {
    std::sort(cells.begin(), cells.end());
    return cells;
}
std::vector<Cell> shifted(std::vector<Cell> cells, int dx, int dy) {
    for (Cell& c : cells) c = {c.first + dx, c.second + dy};
    return cells;
}

}  // namespace

TEST_F(ModelTest, four_turns_return_every_shape_to_state_0) {
    // How the state-0 layout relates to the spawn layout.
    enum Back { SameOrder, SameCells, OneRowUp, NoTurn };
    const Back back[20] = {SameOrder, SameOrder, SameOrder, OneRowUp,  SameOrder, SameOrder, NoTurn,
                           NoTurn,    SameOrder, SameOrder, SameOrder, SameOrder, SameCells, SameOrder,
                           SameOrder, SameOrder, SameCells, NoTurn,    SameCells, SameCells};
    const int sizes[20] = {4, 4, 4, 4, 4, 4, 4, 1, 2, 2, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5};
    for (int type = 0; type < 20; ++type) {
        BrickObject* piece = pieceAt(type, 5, 10);
        ASSERT_EQ(piece->m_bricks.size(), size_t(sizes[type])) << type;
        std::vector<Cell> spawn = cellsOf(piece);
        // Both directions are compared with the original spawn layout. For type 3 the second round
        // must therefore also end one row up, not two.
        for (int dir : {1, -1}) {
            std::set<std::vector<Cell>> layouts;
            for (int i = 0; i < 4; ++i) {
                piece->rotate(dir);
                std::vector<Cell> cells = cellsOf(piece);
                // A turn must not put two blocks of the piece into one cell; the set would then be
                // smaller than the list.
                EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()).size(), cells.size()) << type;
                // Sorted first, so a turn that only swaps blocks does not count as a new layout.
                layouts.insert(sorted(cells));
            }
            EXPECT_EQ(piece->m_rotation, 0) << type;
            EXPECT_EQ(piece->m_pos, Vec2(5, 10)) << type;
            std::vector<Cell> now = cellsOf(piece);
            switch (back[type]) {
                case SameOrder:
                    EXPECT_EQ(now, spawn) << type;
                    break;
                case SameCells:
                    // The order has to differ here, otherwise the shape would belong under
                    // SameOrder.
                    EXPECT_NE(now, spawn) << type;
                    EXPECT_EQ(sorted(now), sorted(spawn)) << type;
                    break;
                case OneRowUp:
                    EXPECT_EQ(now, shifted(spawn, 0, 1)) << type;
                    break;
                case NoTurn:
                    EXPECT_EQ(now, spawn) << type;
                    EXPECT_EQ(layouts.size(), 1u) << type;
                    break;
            }
            if (back[type] != NoTurn) {
                // Two are enough, because some shapes repeat: the bar stands in the same cells in
                // states 0 and 2.
                EXPECT_GE(layouts.size(), 2u) << type;
            }
        }
    }
}

TEST_F(ModelTest, wall_kicks) {
    // A shape in a state at a column, turned by dir: the column it ends in (-1: refused).
    struct Case {
        int type, state, column, dir, column_after;
    };
    // A lying bar covers one column left of its reference and two right of it, so the reference
    // must lie in columns 1 to 7. From column 0 it is pushed to 1, from 8 to 7, and from 9 by two
    // columns to 7. Type 2 in state 0 at column 0 shows that direction matters: turning by 1 is
    // kicked to column 1, turning by -1 is refused.
    const Case cases[] = {
        {0, 0, 0, 1, 1},  {0, 0, 8, 1, 7},   {0, 0, 9, 1, 7},   {0, 0, 0, -1, 1},  {0, 0, 8, -1, 7},
        {0, 0, 9, -1, 7}, {0, 2, 0, -1, 1},  {0, 1, 7, 1, 7},   {0, 0, 4, 1, 4},   {1, 0, 9, 1, 8},
        {1, 0, 9, -1, 8}, {1, 0, 1, 1, 1},   {2, 0, 0, 1, 1},   {2, 2, 9, 1, 8},   {2, 0, 0, -1, -1},
        {2, 0, 8, -1, 8}, {3, 3, 0, 1, 1},   {3, 1, 9, 1, 8},   {4, 0, 1, 1, 2},   {4, 0, 1, -1, 2},
        {5, 0, 0, 1, 1},  {5, 0, 0, -1, 1},  {8, 0, 9, 1, 8},   {8, 0, 9, -1, 8},  {10, 0, 0, 1, 1},
        {10, 0, 9, 1, 8}, {10, 0, 0, -1, 1}, {10, 0, 9, -1, 8}, {12, 0, 9, 1, 8},  {12, 2, 0, 1, 1},
        {14, 0, 9, 1, 8}, {14, 0, 9, -1, 8}, {15, 0, 0, 1, 1},  {15, 2, 9, -1, 8}, {15, 2, 9, 1, 8},
        {9, 0, 8, 1, 8},  {11, 0, 9, 1, 9},
    };
    for (const Case& c : cases) {
        newBoard();
        // pieceAt turns at column 5 and slides afterwards, so reaching the starting state uses no
        // kick itself.
        BrickObject* piece = pieceAt(c.type, c.column, 10, c.state);
        std::vector<Cell> before = cellsOf(piece);
        piece->rotate(c.dir);
        std::string what = std::to_string(c.type) + " state " + std::to_string(c.state) + " column " +
                           std::to_string(c.column) + " dir " + std::to_string(c.dir);
        if (c.column_after < 0) {
            // A refused turn must leave state, cells and reference column alone, with no
            // half-applied kick.
            EXPECT_EQ(piece->m_rotation, c.state) << what;
            EXPECT_EQ(cellsOf(piece), before) << what;
            EXPECT_EQ(int(piece->m_pos.x), c.column) << what;
        } else {
            // Adding 4 keeps the remainder from going negative: state 0 turned by -1 gives 3.
            EXPECT_EQ(piece->m_rotation, (c.state + c.dir + 4) % 4) << what;
            EXPECT_EQ(int(piece->m_pos.x), c.column_after) << what;
        }
    }
}

TEST_F(ModelTest, turns_of_the_bar_and_the_hooks) {
    struct Case {
        int type, state, column, dir;
        std::vector<Cell> cells;
        Vec2 pos;
    };
    // Cells are listed in block order, so these cases also fix which block goes where. In the
    // first, the bar at column 9 is kicked to 7 and lies in columns 6 to 9, two rows above its
    // reference.
    const Case cases[] = {
        {0, 0, 9, 1, {{9, 12}, {8, 12}, {7, 12}, {6, 12}}, Vec2(7, 10)},
        {0, 2, 0, -1, {{3, 12}, {2, 12}, {1, 12}, {0, 12}}, Vec2(1, 10)},
        {2, 2, 9, 1, {{9, 11}, {8, 11}, {7, 11}, {7, 12}}, Vec2(8, 10)},
        {0, 1, 5, 1, {{5, 10}, {5, 11}, {5, 12}, {5, 13}}, Vec2(5, 10)},  // lying back to standing
    };
    for (const Case& c : cases) {
        newBoard();
        BrickObject* piece = pieceAt(c.type, c.column, 10, c.state);
        piece->rotate(c.dir);
        EXPECT_EQ(cellsOf(piece), c.cells) << c.type;
        EXPECT_EQ(piece->m_pos, c.pos) << c.type;
        // The sprites must follow the cells after a kick as well.
        for (Brick* b : piece->m_bricks) EXPECT_EQ(b->getPosition(), Brick::cellToScreen(b->m_cell));
    }
}

TEST_F(ModelTest, turn_refused_by_a_locked_block_or_when_landed) {
    BrickObject* hook = pieceAt(2, 9, 10, 2);
    // On an empty board this hook would be kicked to column 8 and fill (7, 12), as the test above
    // shows. Locking that one cell leaves the turn no room.
    lockedAt(7, 12);
    std::vector<Cell> before = cellsOf(hook);
    EXPECT_FALSE(hook->isRotated(1, -1));
    hook->rotate(1);
    EXPECT_EQ(hook->m_rotation, 2);
    EXPECT_EQ(cellsOf(hook), before);
    EXPECT_EQ(hook->m_pos, Vec2(9, 10));

    BrickObject* bar = pieceAt(0, 3, 5);
    // Set by hand, so the bar counts as landed though it has open space all round.
    bar->m_landed = true;
    before = cellsOf(bar);
    // The fit test ignores the landed flag and still says yes. It is rotate itself that refuses,
    // as do the sideways and downward moves.
    EXPECT_TRUE(bar->isRotated(1, -1));
    bar->rotate(1);
    bar->moveLeftRight(1);
    bar->moveDown();
    EXPECT_EQ(bar->m_rotation, 0);
    EXPECT_EQ(cellsOf(bar), before);
    EXPECT_EQ(bar->m_pos, Vec2(3, 5));
}

TEST_F(ModelTest, spawn_layouts_at_the_top) {
    struct Case {
        int type;
        std::vector<Cell> cells;
    };
    // All four spawn at reference (5, 19), yet their blocks start at different heights: type 3
    // reaches down to row 18, while the single block of type 7 sits in row 20. Rows above 19 are
    // allowed at spawn.
    const Case cases[] = {
        {3, {{5, 18}, {4, 19}, {5, 19}, {6, 19}}},
        {7, {{5, 20}}},
        {0, {{5, 19}, {5, 20}, {5, 21}, {5, 22}}},
        {12, {{4, 19}, {5, 19}, {5, 20}, {5, 21}, {4, 21}}},
    };
    for (const Case& c : cases) {
        BrickObject* piece = m_board->initBrickObj(c.type);
        // The fixture's list takes ownership, so the piece is freed in TearDown.
        m_pieces.emplace_back(piece);
        EXPECT_EQ(cellsOf(piece), c.cells) << c.type;
        EXPECT_EQ(piece->m_pos, Vec2(5, 19));
        for (Brick* b : piece->m_bricks) {
            EXPECT_EQ(b->getParent(), m_layer);
            EXPECT_EQ(b->getZOrder(), 3);
        }
    }
    EXPECT_EQ(m_board->initBrickObj(20), nullptr);
    BrickObject* m = m_pieces[0].get();
    // The other spawned pieces overlap this one but are not stored in the grid, so they don't stop
    // the turn.
    m->rotate(1);
    EXPECT_EQ(m->m_rotation, 1);
    // The turn drops the spawn offset of type 3: its middle block moves from (5, 19) up to (5,
    // 20).
    EXPECT_EQ(cellsOf(m), (std::vector<Cell>{{4, 20}, {5, 21}, {5, 20}, {5, 19}}));
}

TEST_F(ModelTest, shapes_that_do_not_turn) {
    for (int type : {6, 7, 17}) {
        BrickObject* piece = pieceAt(type, 5, 10);
        std::vector<Cell> before = cellsOf(piece);
        // The turns add up to +2, so a state that was counted without moving any block would end
        // at 2 rather than 0.
        for (int dir : {1, -1, 1, 1}) piece->rotate(dir);
        EXPECT_EQ(piece->m_rotation, 0) << type;
        EXPECT_EQ(cellsOf(piece), before) << type;
    }
}

TEST_F(ModelTest, moving_down_to_the_floor_and_onto_a_block) {
    BrickObject* floor = pieceAt(6, 2, 0);
    testing::internal::CaptureStdout();
    // The floor and a locked block both refuse the move, but only the block prints a message. It
    // carries no line break, so the text is compared exactly.
    EXPECT_FALSE(floor->isMovedDown());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The refused step down is what marks the piece as landed.
    floor->moveDown();
    EXPECT_TRUE(floor->m_landed);

    BrickObject* onBlock = pieceAt(0, 7, 4);
    // Placed after the bar has slid to column 7, directly under its lowest block in row 4.
    lockedAt(7, 3);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(onBlock->isMovedDown());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "isn't valid");

    BrickObject* open = pieceAt(0, 5, 8);
    // One update call moves an unhindered piece down a single row, from 8 to 7.
    open->update(0.5f);
    EXPECT_EQ(open->m_pos, Vec2(5, 7));
    EXPECT_EQ(cellsOf(open).front(), Cell(5, 7));
    EXPECT_FALSE(open->m_landed);
}

TEST_F(ModelTest, sideways_moves_stop_at_walls_and_blocks_silently) {
    struct Case {
        int column, dir;
        bool blockAt7;
        int column_after;
    };
    const Case cases[] = {{9, 1, false, 9},  {0, -1, false, 0}, {4, 1, false, 5},
                          {4, -1, false, 3}, {6, 1, true, 6},   {8, -1, true, 8}};
    for (const Case& c : cases) {
        newBoard();
        BrickObject* bar = pieceAt(0, c.column, 10);
        // The block comes last because it lies within the bar's rows 10 to 13. In the column 8
        // case the bar has to pass column 7 first, and pieceAt would loop for ever against a
        // locked block.
        if (c.blockAt7) lockedAt(7, 12);
        // pieceAt's own sideways moves sound too, so the log is emptied just before the move being
        // counted.
        stage::AudioEngine::getInstance()->clearLog();
        bar->moveLeftRight(c.dir);
        EXPECT_EQ(int(bar->m_pos.x), c.column_after) << c.column << " " << c.dir;
        EXPECT_EQ(cellsOf(bar).front().first, c.column_after);
        EXPECT_EQ(countEffects("sfx/BrickMove.ogg"), c.column_after != c.column ? 1u : 0u);
    }
}

TEST_F(ModelTest, hard_drop_on_an_empty_well_reaches_row_0) {
    for (int type = 0; type < 20; ++type) {
        BrickObject* piece = pieceAt(type, 5, 12);
        std::vector<Cell> before = cellsOf(piece);
        int lowest = 99;
        // The drop on an empty well equals the height of the lowest block, which is not the
        // reference row for each shape.
        for (const Cell& c : before) lowest = std::min(lowest, c.second);
        Vec2 pos = piece->m_pos;
        piece->moveDownFast();
        EXPECT_TRUE(piece->m_landed) << type;
        // Only the blocks fall. Code that reads m_pos after a hard drop still gets the cell from
        // before it.
        EXPECT_EQ(piece->m_pos, pos) << "the drop leaves the reference cell";
        EXPECT_EQ(cellsOf(piece), shifted(before, 0, -lowest)) << type;
        // The guide sprites jumped onto the starting cells.
        for (size_t i = 0; i < piece->m_bricks.size(); ++i)
            EXPECT_EQ(m_layer->m_guideSprites[i]->getPosition(),
                      Brick::cellToScreen(float(before[i].first), float(before[i].second)));
        m_layer->resetGlow();
        // moveDownFast does not store the piece in the grid, so the next shape again finds an
        // empty well. Only the sprites must be taken off the layer.
        for (Brick* b : piece->m_bricks) b->removeFromParentAndCleanup(true);
    }
}

TEST_F(ModelTest, landing_search_cases) {
    // The hook L at (5, 10): with these locked blocks its lowest block lands in `row`, or -1
    // when it does not fit at the search's start row (it is then locked where it is).
    struct Case {
        std::vector<Cell> locked;
        int row;
    };
    // The hook fills three rows of column 5 and, in column 4, only the top one. A block at (5, 6)
    // therefore stops it at row 7, while blocks at (4, 0) and (4, 1) fit under the arm in row 2
    // and let it reach row 0.
    const Case cases[] = {
        {{}, 0}, {{{5, 1}, {4, 3}}, 2}, {{{4, 10}, {4, 14}}, -1}, {{{5, 6}}, 7}, {{{4, 0}, {4, 1}}, 0},
    };
    for (const Case& c : cases) {
        // The guide and the hard drop must agree on the landing row, so each case is run through
        // both.
        for (bool drop : {false, true}) {
            newBoard();
            m_layer->resetGlow();
            BrickObject* hook = pieceAt(1, 5, 10);
            for (const Cell& l : c.locked) lockedAt(l.first, l.second);
            std::vector<Cell> before = cellsOf(hook);
            // The piece starts at row 10, so landing in row 2 is a shift of -8. A failed search
            // means no shift: blocks and guide stay on the piece's own cells.
            int shift = c.row < 0 ? 0 : c.row - 10;
            if (drop) {
                hook->moveDownFast();
                EXPECT_TRUE(hook->m_landed);
                EXPECT_EQ(cellsOf(hook), shifted(before, 0, shift)) << c.row;
            } else {
                hook->showGlowBrick();
                for (size_t i = 0; i < 4; ++i)
                    EXPECT_EQ(m_layer->m_guideSprites[i]->getPosition(),
                              Brick::cellToScreen(float(before[i].first), float(before[i].second + shift)))
                        << c.row << " guide " << i;
                // There are five guide sprites for the largest shapes; a four-block piece leaves
                // the fifth parked off screen.
                EXPECT_EQ(m_layer->m_guideSprites[4]->getPosition(), Vec2(-100, -100));
                EXPECT_EQ(cellsOf(hook), before) << "the guide moves no block";
            }
        }
    }
}

TEST_F(ModelTest, guide_on_an_empty_well_at_spawn) {
    BrickObject* hook = m_board->initBrickObj(1);
    m_pieces.emplace_back(hook);
    hook->showGlowBrick();
    // Column 5 is x = 73 + 5 * 44 = 293, and rows 0 to 2 are y = 223, 267 and 311. The arm lies in
    // column 4 at x = 249.
    const Vec2 expected[] = {{293, 223}, {293, 267}, {293, 311}, {249, 311}, {-100, -100}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m_layer->m_guideSprites[i]->getPosition(), expected[i]) << i;
    // The fixture creates the guides with m_brickI, so this passes only if showing the guide also
    // changes the texture.
    EXPECT_EQ(m_layer->m_guideSprites[0]->getTexture(), TextureManager::getInstance()->m_brickL);
}

TEST_F(ModelTest, guide_with_forecast_off_moves_only_in_a_hard_drop) {
    OptionLayer::getInstance()->m_forecast = false;
    BrickObject* bar = pieceAt(0, 2, 10);
    std::vector<Cell> start = cellsOf(bar);
    // The board must own the piece for its frame step to drive it. Ownership leaves the fixture's
    // list, so the piece is not freed twice.
    makeFalling(bar);
    for (int i = 0; i < 10; ++i) {
        frame();
        for (stage::Sprite* guide : m_layer->m_guideSprites)
            EXPECT_EQ(guide->getPosition(), Vec2(-100, -100));
    }
    // Read again, because the bar may have fallen during the ten frames.
    start = cellsOf(m_board->m_piece);
    // A hard drop moves the guides onto the starting cells even with the forecast off.
    m_layer->m_fastDrop = true;
    frame();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_layer->m_guideSprites[i]->getPosition(),
                  Brick::cellToScreen(float(start[i].first), float(start[i].second)));
    EXPECT_EQ(m_layer->m_guideSprites[4]->getPosition(), Vec2(-100, -100));

    OptionLayer::getInstance()->m_forecast = true;
    // Parks the guides again, so that the last check can only pass if the next piece moves them.
    m_layer->resetGlow();
    frame();  // spawns the next piece
    frame();  // shows its guide
    ASSERT_NE(m_board->m_piece, nullptr);
    EXPECT_NE(m_layer->m_guideSprites[0]->getPosition(), Vec2(-100, -100));
}

TEST_F(ModelTest, trails_of_a_lying_bar_follow_block_0) {
    BrickObject* bar = pieceAt(0, 5, 10, 1);
    // Block 0 is the bar's right end, at cell (7, 12): x = 73 + 7 * 44 = 381 and y = 223 + 12 * 44
    // = 751.
    ASSERT_EQ(bar->m_bricks[0]->getPosition(), Vec2(381, 751));
    bar->showStreak();
    stage::RefVector<stage::MotionStreak>& trails = m_layer->getStreak();
    // One trail per column, from three cells left of block 0 up to block 0 itself. The y of 729 is
    // 751 - 22, half a cell lower, which is the bottom edge of the blocks.
    const Vec2 expected[] = {{249, 729}, {293, 729}, {337, 729}, {381, 729}};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(trails[k]->getPosition(), expected[k]) << k;

    // A hook in state 0 places two trails and leaves the others.
    BrickObject* hook = pieceAt(1, 3, 4);
    hook->showStreak();
    Vec2 b0 = hook->m_bricks[0]->getPosition();
    // The hook has two columns, both with their top block two rows above block 0. Its bottom edge
    // is 88 - 22 = 66 higher.
    EXPECT_EQ(trails[0]->getPosition(), b0 + Vec2(-44, 66));
    EXPECT_EQ(trails[1]->getPosition(), b0 + Vec2(0, 66));
    // Unused trails are not parked as the guides are; they keep the places the bar gave them.
    EXPECT_EQ(trails[2]->getPosition(), expected[2]);
    EXPECT_EQ(trails[3]->getPosition(), expected[3]);

    // The other set is untouched.
    stage::RefVector<stage::MotionStreak>& other =
        m_board->m_trailToggle ? m_board->m_trailsA : m_board->m_trailsB;
    for (stage::MotionStreak* t : other) EXPECT_EQ(t->getPosition(), Vec2(0, 0));
}
