// The board grid: cell queries, locking, row removal and compaction, rising rows, and the
// references the grid holds on its blocks.
#include "play/model_fixture.h"

using stage::Vec2;

// Locks one block at column 3, row 7 and probes around it. Helpers such as lockedAt take the
// column first, while isValid and m_cells take the row first, so swapped arguments would test
// another cell.
TEST_F(ModelTest, isValid_bounds_and_occupancy) {
    lockedAt(3, 7);
    struct Case {
        int row, column;
        bool valid;
    };
    // The accepted range is rows 0 to 24 and columns 0 to 9. The last three cases pin occupancy:
    // only cell (row 7, column 3) is refused, while the cell beside it and the one above it stay
    // open.
    const Case cases[] = {{0, 10, false}, {0, -1, false}, {-1, 3, false}, {25, 3, false}, {24, 3, true},
                          {0, 0, true},   {0, 9, true},   {7, 3, false},  {7, 4, true},   {8, 3, true}};
    for (const Case& c : cases)
        EXPECT_EQ(m_board->isValid(c.row, c.column), c.valid) << c.row << "," << c.column;
}

// The height is the highest occupied row plus one, taken over an inclusive span of columns and
// only the rows below the third argument. An empty span gives 0.
TEST_F(ModelTest, checkMaxY_stack_height) {
    EXPECT_EQ(m_board->checkMaxY(0, 9, 20), 0);
    lockedAt(4, 0);
    EXPECT_EQ(m_board->checkMaxY(0, 9, 20), 1);
    lockedAt(7, 6);
    struct Case {
        int first, last, rows, height;
    };
    // With blocks at column 4, row 0 and column 7, row 6, a limit of 6 rows looks at rows 0 to 5
    // and misses the upper block, while a limit of 7 finds it and gives 7. Spans reaching past
    // either edge, such as -3..4 or 6..14, count just the columns that exist.
    const Case cases[] = {{0, 9, 20, 7}, {0, 5, 20, 1},  {5, 6, 20, 0}, {7, 7, 6, 0},
                          {7, 7, 7, 7},  {-3, 4, 20, 1}, {6, 14, 20, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(m_board->checkMaxY(c.first, c.last, c.rows), c.height)
            << c.first << ".." << c.last << "/" << c.rows;
    lockedAt(0, 19);
    EXPECT_EQ(m_board->checkMaxY(0, 9, 20), 20);
}

// The bar completes rows 3 and 5 but leaves row 4 open at column 1, so compaction has to carry a
// kept row down between two removed ones.
TEST_F(ModelTest, full_rows_apart_are_removed_in_one_frame) {
    BrickObject* bar = pieceAt(0, 0, 3);  // standing bar, column 0, rows 3..6
    fillRow(3, {0});
    fillRow(4, {0, 1});
    fillRow(5, {0});
    Brick* marker = lockedAt(5, 6);
    // Column 0 is empty below the bar, so the landed flag is what lets the next frame lock it at
    // rows 3 to 6 instead of leaving it to fall.
    bar->m_landed = true;
    makeFalling(bar);

    frame();  // locks: rows 3 and 5 blink
    EXPECT_EQ(m_board->m_piece, nullptr);
    EXPECT_TRUE(m_board->m_rowClearing);
    EXPECT_EQ(m_board->m_score, 25);
    int frames = framesUntilCleared();
    EXPECT_GE(frames, 24) << "the blink lasts 0.4 s";
    EXPECT_LT(frames, 40);

    // In that one frame both rows went, and the next piece came.
    EXPECT_NE(m_board->m_piece, nullptr);
    // Two rows cleared together play the score sound once, not once per row.
    EXPECT_EQ(countEffects("sfx/BrickScore.wav"), 1u);
    // Old row 4 is now row 3, recognised by its single gap at column 1. Old row 6 lost two rows
    // beneath it, so the marker goes from 6 to 4.
    for (int c = 0; c < 10; ++c) EXPECT_EQ(m_board->m_cells[3][c] == nullptr, c == 1) << c;
    EXPECT_EQ(m_board->m_cells[4][5], marker);
    EXPECT_EQ(marker->m_cell, Vec2(5, 4));
    EXPECT_EQ(marker->getPosition(), Brick::cellToScreen(5, 4));
    EXPECT_NE(m_board->m_cells[4][0], nullptr);
    EXPECT_EQ(m_board->checkMaxY(0, 9, 20), 5);
}

// When two full rows touch, the upper one drops into the row just removed and is taken one frame
// later. The marker shows both steps: row 5, then 4, then 3.
TEST_F(ModelTest, adjacent_full_rows_are_removed_in_two_frames) {
    BrickObject* bar = pieceAt(0, 0, 3);
    fillRow(3, {0});
    fillRow(4, {0});
    Brick* marker = lockedAt(5, 5);
    bar->m_landed = true;
    makeFalling(bar);
    frame();
    EXPECT_EQ(m_board->m_score, 25);

    framesUntilCleared();
    // First frame: row 3 went and the former row 4 now waits in row 3; the piece is created.
    EXPECT_NE(m_board->m_piece, nullptr);
    EXPECT_TRUE(m_board->isDetroyed(3));
    EXPECT_EQ(m_board->m_cells[4][5], marker);
    frame();
    EXPECT_FALSE(m_board->isScored(3));
    EXPECT_EQ(m_board->m_cells[3][5], marker);
    EXPECT_EQ(marker->m_cell, Vec2(5, 3));
    // These are the bar's two upper blocks, from rows 5 and 6, now two rows lower.
    EXPECT_NE(m_board->m_cells[3][0], nullptr);
    EXPECT_NE(m_board->m_cells[4][0], nullptr);
    EXPECT_EQ(m_board->checkMaxY(0, 9, 20), 5);
    EXPECT_EQ(countEffects("sfx/BrickScore.wav"), 1u);
}

// The bar both completes row 18 and reaches rows 20 and 21, above the 20 visible rows. The end of
// the game wins over the row removal, yet the blocks up there are still stored in the grid.
TEST_F(ModelTest, lock_above_the_well_ends_the_game_at_once) {
    BrickObject* bar = pieceAt(0, 5, 18);  // rows 18..21
    fillRow(18, {5});
    bar->m_landed = true;
    makeFalling(bar);
    frame();
    EXPECT_TRUE(m_board->m_gameOver);
    EXPECT_EQ(countLog("music-stop"), 1u);
    EXPECT_NE(m_board->m_cells[20][5], nullptr);
    EXPECT_NE(m_board->m_cells[21][5], nullptr);
    float timer = m_board->m_fallTimer;
    // Sixty frames outlast the 0.4 s blink, so a board that kept updating would have removed row
    // 18 by now.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(m_board->m_fallTimer, timer) << "update does nothing after the end";
    EXPECT_TRUE(m_board->isScored(18)) << "the completed row is never compacted";
    EXPECT_EQ(m_board->m_piece, nullptr);
}

TEST_F(ModelTest, block_locking_onto_a_taken_cell_leaves_the_screen) {
    BrickObject* one = pieceAt(7, 3, 4);  // its block at (3, 5)
    Brick* pieceBlock = one->m_bricks[0];
    // This extra reference keeps the block alive after the piece and the layer let go of it, so
    // its parent and count can still be read.
    pieceBlock->retain();
    Brick* old = lockedAt(3, 5);  // e.g. a rising row pushed up into it
    one->m_landed = true;
    makeFalling(one);
    frame();
    EXPECT_EQ(m_board->m_cells[5][3], old);
    EXPECT_EQ(old->getParent(), m_layer);
    EXPECT_EQ(pieceBlock->getParent(), nullptr) << "a block not in the grid is not on screen";
    EXPECT_EQ(pieceBlock->getReferenceCount(), 1u);
    pieceBlock->release();
}

// Two landings on one board: the first by hard drop, the second by the fall timer. Both play the
// stop sound, but only the first plays the drop sound and moves the layer.
TEST_F(ModelTest, hard_drop_shakes_the_layer_gravity_landing_does_not) {
    BrickObject* bar = pieceAt(0, 5, 10);
    makeFalling(bar);
    m_layer->m_fastDrop = true;
    frame();  // the controls hard-drop, the board locks
    EXPECT_EQ(m_board->m_piece, nullptr);
    for (int r = 0; r < 4; ++r) EXPECT_NE(m_board->m_cells[r][5], nullptr) << r;
    EXPECT_FALSE(m_layer->m_fastDrop);
    EXPECT_EQ(countEffects("sfx/fastDown.wav"), 1u);
    EXPECT_EQ(countEffects("sfx/BrickStop.wav"), 1u);
    // The shake is an action stepped by the director: the layer is near -15 after three steps and
    // back at 0 after seven.
    for (int i = 0; i < 3; ++i) stage::Director::getInstance()->mainLoop(kFrame);
    EXPECT_NEAR(m_layer->getPositionY(), -15, 0.5);
    for (int i = 0; i < 4; ++i) stage::Director::getInstance()->mainLoop(kFrame);
    EXPECT_NEAR(m_layer->getPositionY(), 0, 0.01);

    BrickObject* low = pieceAt(6, 7, 0);  // the square on the floor
    makeFalling(low);
    // The square already rests on the floor and its landed flag is not set here, so the due fall
    // step must itself find that it cannot move and lock it in this same frame.
    m_board->m_fallTimer = 1;  // past the fall interval
    frame();
    EXPECT_EQ(m_board->m_piece, nullptr);
    EXPECT_EQ(countEffects("sfx/fastDown.wav"), 1u);
    EXPECT_EQ(countEffects("sfx/BrickStop.wav"), 2u);
    EXPECT_EQ(m_layer->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(m_board->m_fallTimer, 0);
}

// Follows the reference counts of a block that came with the piece and one already in the row.
// Once locked, the piece no longer holds its block; once the row goes, grid and layer must both
// drop theirs or the block leaks.
TEST_F(ModelTest, grid_references_released_on_row_removal) {
    BrickObject* one = pieceAt(7, 4, -1);  // its block at (4, 0)
    fillRow(0, {4});
    Brick* pieceBlock = one->m_bricks[0];
    Brick* rowBlock = m_board->m_cells[0][0];
    pieceBlock->retain();
    rowBlock->retain();
    one->m_landed = true;
    makeFalling(one);
    frame();
    EXPECT_EQ(m_board->m_cells[0][4], pieceBlock);
    EXPECT_EQ(pieceBlock->getReferenceCount(), 3u);  // test, grid, layer
    framesUntilCleared();
    for (Brick* b : {pieceBlock, rowBlock}) {
        EXPECT_EQ(b->getParent(), nullptr);
        EXPECT_EQ(b->getReferenceCount(), 1u) << "only the test holds it now";
        b->release();
    }
    for (int c = 0; c < 10; ++c) EXPECT_EQ(m_board->m_cells[0][c], nullptr);
}

// With no piece in play, one frame turns the previewed type into the falling piece and then draws
// a new type from 0 to 6 for the preview. The preview texture must therefore match the new
// m_nextType, not 3.
TEST_F(ModelTest, spawn_frame_creates_the_preview_piece_and_switches_trails) {
    m_board->m_nextType = 3;
    m_board->m_trailsB[0]->setVisible(true);
    frame();
    ASSERT_NE(m_board->m_piece, nullptr);
    EXPECT_EQ(static_cast<ShapeBrickObject*>(m_board->m_piece)->getType(), 3);
    EXPECT_EQ(m_board->m_piece->m_pos, Vec2(5, 19));
    EXPECT_TRUE(m_board->m_trailToggle);
    EXPECT_FALSE(m_board->m_trailsB[0]->isVisible());
    EXPECT_GE(m_board->m_nextType, 0);
    EXPECT_LT(m_board->m_nextType, 7);
    EXPECT_EQ(m_layer->m_preview->getTexture(),
              TextureManager::getInstance()->nextTexture(m_board->m_nextType));
    for (stage::Sprite* guide : m_layer->m_guideSprites) EXPECT_EQ(guide->getPosition(), Vec2(-100, -100));
}

// A single row scores 10, which beats the best of 5. The clock and the saved score change in the
// locking frame, before the blink ends.
TEST_F(ModelTest, row_clear_refills_the_clock_and_saves_the_best_score) {
    LevelSelect* level = LevelSelect::getInstance();
    level->setMode(2);
    level->m_scoreToTime = true;
    m_board->m_bestScore = 5;
    m_layer->m_timeFull = 17;
    m_layer->m_timeLeft = 3;
    BrickObject* one = pieceAt(7, 4, -1);
    fillRow(0, {4});
    one->m_landed = true;
    makeFalling(one);
    frame();
    EXPECT_EQ(m_layer->m_timeLeft, 17);
    EXPECT_EQ(m_board->m_score, 10);
    EXPECT_EQ(level->getHighScore(0), 10);
    EXPECT_EQ(m_board->m_bestScore, 5) << "the best read at the start stays";
}

// The same one-row clear in mode 3 still scores 10 but leaves the stored high score at 0.
TEST_F(ModelTest, adventure_scores_are_not_saved_as_best) {
    LevelSelect* level = LevelSelect::getInstance();
    level->setMode(3);
    level->m_world = 1;
    level->m_level = 2;
    BrickObject* one = pieceAt(7, 4, -1);
    fillRow(0, {4});
    one->m_landed = true;
    makeFalling(one);
    frame();
    EXPECT_EQ(m_board->m_score, 10);
    EXPECT_EQ(level->getHighScore(0), 0);
}

// A rising row moves each block up by one, so a block at row 19 leaves both grid and layer, while
// one at row 0 goes to row 1 with its cell and screen position updated.
TEST_F(ModelTest, rising_row_pushes_row_19_off_the_screen) {
    Brick* top = lockedAt(2, 19);
    Brick* low = lockedAt(4, 0);
    top->retain();
    drain();
    m_board->newLineBrick();
    EXPECT_EQ(top->getParent(), nullptr);
    EXPECT_EQ(top->getReferenceCount(), 1u) << "the grid let go of it";
    top->release();
    EXPECT_EQ(m_board->m_cells[1][4], low);
    EXPECT_EQ(low->m_cell, Vec2(4, 1));
    EXPECT_EQ(low->getPosition(), Brick::cellToScreen(4, 1));
    // Which columns the new row fills is random, so only the blocks that are there are checked.
    for (int c = 0; c < 10; ++c)
        if (Brick* b = m_board->m_cells[0][c]) {
            EXPECT_EQ(b->m_cell, Vec2(float(c), 0));
        }
    m_board->m_gameOver = true;
    m_board->newLineBrick();
    // Had the second call raised the rows, the block now at row 1 would be here.
    EXPECT_EQ(m_board->m_cells[2][4], nullptr) << "nothing rises after the end";
}

TEST_F(ModelTest, rising_rows_spread_with_fixed_seed) {
    TextureManager* tm = TextureManager::getInstance();
    // A fixed seed makes the drand48 family repeat its sequence, so the tolerances below give the
    // same result on each run.
    srand48(20240601);
    const int rows = 600;
    int blocks = 0;
    int colours[9] = {};
    // Colours are told apart by texture alone, so their shares are checked only when all seven
    // textures exist.
    bool texturesKnown = tm->m_brickI && tm->m_brickL && tm->m_brickLF && tm->m_brickM && tm->m_brickN &&
                         tm->m_brickNF && tm->m_brickS;
    for (int i = 0; i < rows; ++i) {
        m_board->newLineBrick();
        int n = 0;
        for (int c = 0; c < 10; ++c)
            if (Brick* b = m_board->m_cells[0][c]) {
                ++n;
                for (int colour = 1; colour <= 7; ++colour)
                    if (b->getTexture() == tm->brickTexture(colour)) ++colours[colour];
            }
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 9) << "a rising row always has a gap";
        blocks += n;
    }
    // Each column gets a block two times in three (capped at nine).
    double mean = double(blocks) / rows;
    // Ten columns at two in three give 6.67, and the cap takes off about 0.02, which lies well
    // inside the tolerance.
    EXPECT_NEAR(mean, 6.6, 0.25);
    if (texturesKnown) {
        // Colour 7 takes 0.4 of the blocks and the other six 0.1 each, which adds up to 1.
        EXPECT_NEAR(double(colours[7]) / blocks, 0.4, 0.03);
        for (int colour = 1; colour <= 6; ++colour)
            EXPECT_NEAR(double(colours[colour]) / blocks, 0.1, 0.02) << colour;
    }
}

// The start board is indexed row first and a nonzero entry becomes a block, so entry [3][4] ends
// up with cell (4, 3) and the stack height is 4.
TEST_F(ModelTest, initBoard_fills_the_start_board_and_draws_the_yellow_line) {
    LevelSelect* level = LevelSelect::getInstance();
    level->setMode(3);
    level->m_startBoard[0][0] = 1;
    level->m_startBoard[0][9] = 7;
    level->m_startBoard[3][4] = 5;
    level->m_yellowLine = 4;
    size_t children = m_layer->getChildrenCount();
    m_board->initBoard();
    EXPECT_NE(m_board->m_cells[0][0], nullptr);
    EXPECT_NE(m_board->m_cells[0][9], nullptr);
    EXPECT_EQ(m_board->m_cells[3][4]->m_cell, Vec2(4, 3));
    EXPECT_EQ(m_board->checkMaxY(0, 9, 20), 4);
    EXPECT_EQ(m_layer->getChildrenCount(), children + 5);  // three blocks, line and glow
    int lines = 0;
    // Line and glow are found by draw order and height: 44 per row times row 4, plus 203, is 379.
    for (stage::Node* n : m_layer->getChildren())
        if (n->getZOrder() == 10 && n->getPositionY() == 44 * 4 + 203) ++lines;
    EXPECT_EQ(lines, 2);
}
