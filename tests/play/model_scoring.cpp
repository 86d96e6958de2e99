// Row points, the combo bonus, and the choice of the first and every later piece.
#include <map>

#include "play/model_fixture.h"

using stage::Vec2;

namespace {

// Stages landings without running frames. Cleared rows are therefore not waited for: clears climb
// from row 0 and misses from row 10, so the two kinds stay apart for the few landings a test
// makes.
class ScoringTest : public ModelTest {
protected:
    // A landing of a one-block piece that completes one row (each call uses the next row).
    void clearLanding() {
        // A one-block shape sits one row above its reference cell, hence the minus one. The piece
        // must be made before the row is filled: pieceAt slides it from column 5 to column 0, and
        // its loop would not end if locked blocks stopped it.
        BrickObject* one = pieceAt(7, 0, m_clearRow - 1);
        fillRow(m_clearRow, {0});
        ++m_clearRow;
        m_board->addBrickObject(one);
    }
    // A landing that completes nothing.
    void missLanding() {
        // A lone block in column 9 of an otherwise empty row can't complete it.
        BrickObject* one = pieceAt(7, 9, m_missRow - 1);
        ++m_missRow;
        m_board->addBrickObject(one);
    }
    // Sprites on the play layer with a tint.
    int spritesTinted(const stage::Color3B& tint) {
        int n = 0;
        for (stage::Node* node : m_layer->getChildren())
            if (node->getZOrder() == 10 && node->getColor() == tint) ++n;
        return n;
    }
    int bonusPictures() {
        int n = 0;
        // Bonus pictures are told from row-point pictures by their fixed position, not by tint.
        for (stage::Node* node : m_layer->getChildren())
            if (node->getZOrder() == 10 && node->getPosition() == Vec2(275, 690)) ++n;
        return n;
    }
    int m_clearRow = 0;
    int m_missRow = 10;
};

}  // namespace

TEST_F(ScoringTest, combo_example_from_a_fresh_game) {
    struct Step {
        bool clear;
        int combo, window, gained, bonusPictures;
    };
    // A clear raises the combo by 10 and pays 10 plus the new combo, so the second pays 10 + 10 =
    // 20. It also sets the window from the combo: 4 at 0 and 10, 3 at 20, 2 at 30. A miss takes
    // one off the window; a miss at window 0 resets to -10 and 4. The picture count only grows,
    // because no frame runs to remove any.
    const Step steps[] = {
        {true, 0, 4, 10, 0},  {true, 10, 4, 20, 1},  {true, 20, 3, 30, 2},
        {false, 20, 2, 0, 2}, {true, 30, 2, 40, 3},  {false, 30, 1, 0, 3},
        {false, 30, 0, 0, 3}, {false, -10, 4, 0, 3}, {true, 0, 4, 10, 3},
    };
    // Starting at -10 makes the first clear reach combo 0, which pays no bonus.
    EXPECT_EQ(m_board->m_combo, -10);
    EXPECT_EQ(m_board->m_comboWindow, 4);
    int i = 0;
    for (const Step& s : steps) {
        int before = m_board->m_score;
        s.clear ? clearLanding() : missLanding();
        EXPECT_EQ(m_board->m_combo, s.combo) << "step " << i;
        EXPECT_EQ(m_board->m_comboWindow, s.window) << "step " << i;
        EXPECT_EQ(m_board->m_score - before, s.gained) << "step " << i;
        EXPECT_EQ(bonusPictures(), s.bonusPictures) << "step " << i;
        ++i;
    }
    // The sounds match combos 10, 20 and 30. The clears at combo 0 play none of them.
    EXPECT_EQ(countEffects("sfx/bonus_1.ogg"), 1u);
    EXPECT_EQ(countEffects("sfx/bonus_2.ogg"), 1u);
    EXPECT_EQ(countEffects("sfx/bonus_3.ogg"), 1u);
    EXPECT_EQ(countEffects("sfx/bonus_4.ogg"), 0u);
}

TEST_F(ScoringTest, combo_stays_at_forty_and_breaks_after_two_misses) {
    for (int i = 0; i < 5; ++i) clearLanding();  // 0, 10, 20, 30, 40
    EXPECT_EQ(m_board->m_combo, 40);
    int before = m_board->m_score;
    clearLanding();
    EXPECT_EQ(m_board->m_combo, 40);
    EXPECT_EQ(m_board->m_comboWindow, 1);
    // The combo is capped at 40, but the bonus is still paid in full on each further clear.
    EXPECT_EQ(m_board->m_score - before, 10 + 40);
    // The fifth and sixth clears both land at combo 40, so the sound plays twice.
    EXPECT_EQ(countEffects("sfx/bonus_4.ogg"), 2u);
    // At combo 40 the window is 1: the first miss brings it to 0, the second resets the combo.
    missLanding();
    EXPECT_EQ(m_board->m_combo, 40) << "one clear-less landing keeps it";
    missLanding();
    EXPECT_EQ(m_board->m_combo, -10);
    EXPECT_EQ(m_board->m_comboWindow, 4);
}

TEST_F(ScoringTest, row_points_by_rows_cleared_at_once) {
    struct Case {
        int rows, points;
        stage::Color3B tint;
    };
    const Case cases[] = {{1, 10, {119, 232, 228}},
                          {2, 25, {119, 232, 132}},
                          {3, 50, {243, 130, 95}},
                          {4, 90, {243, 108, 251}}};
    for (const Case& c : cases) {
        // A fresh board starts again at score 0 and combo -10, so no combo bonus mixes into the
        // row points.
        newBoard();
        BrickObject* bar = pieceAt(0, 0, 0);  // standing bar in column 0, rows 0..3
        // The bar fills column 0 in all four rows. Rows meant to clear lack only that column; the
        // others also lack column 1 and stay incomplete.
        for (int r = 0; r < 4; ++r) fillRow(r, r < c.rows ? std::set<int>{0} : std::set<int>{0, 1});
        int tinted = spritesTinted(c.tint);
        m_board->addBrickObject(bar);
        EXPECT_EQ(m_board->m_score, c.points) << c.rows;
        EXPECT_EQ(m_board->m_combo, 0) << "several rows are one combo step";
        EXPECT_EQ(spritesTinted(c.tint), tinted + 1) << c.rows;
        for (stage::Node* node : m_layer->getChildren())
            if (node->getZOrder() == 10 && node->getColor() == c.tint &&
                node->getNumberOfRunningActions() > 0) {
                // Shown at the piece's highest row (row 3), at a whole x from 200 to 299.
                EXPECT_EQ(node->getPositionY(), 44 * 3 + 223);
                EXPECT_GE(node->getPositionX(), 200);
                EXPECT_LE(node->getPositionX(), 299);
                EXPECT_EQ(node->getPositionX(), float(int(node->getPositionX())));
            }
        // Let the pictures finish: they leave the layer.
        for (int i = 0; i < 120; ++i) stage::Director::getInstance()->mainLoop(kFrame);
        // After 120 frames, or 2 s, the count is back at its starting value.
        EXPECT_EQ(spritesTinted(c.tint), tinted);
        EXPECT_EQ(bonusPictures(), 0);
    }
}

TEST_F(ScoringTest, first_piece_is_the_square_four_times_in_ten) {
    srand48(99);
    std::map<int, int> counts;
    const int boards = 3000;
    for (int i = 0; i < boards; ++i) {
        // The constructor already chooses the first piece, so m_nextType is read without any call
        // to initNextBrick.
        GorvelBoard* board = new GorvelBoard();
        ++counts[board->m_nextType];
        // The trails have a parent of their own and would outlive the board there, piling up over
        // 3000 boards.
        for (auto* set : {&board->m_trailsA, &board->m_trailsB})
            for (stage::MotionStreak* t : *set) t->removeFromParentAndCleanup(true);
        board->release();
    }
    for (auto& [type, n] : counts) {
        ASSERT_GE(type, 0);
        ASSERT_LE(type, 6);
        // The shares add up to one: 0.4 for type 6 and six times 0.1 for the rest. The fixed seed
        // makes the outcome repeatable.
        EXPECT_NEAR(double(n) / boards, type == 6 ? 0.4 : 0.1, 0.025) << type;
    }
}

TEST_F(ScoringTest, classic_draws_the_seven_four_block_shapes_evenly) {
    srand48(5);
    std::map<int, int> counts;
    const int draws = 7000;
    for (int i = 0; i < draws; ++i) {
        m_board->initNextBrick();
        ++counts[m_board->m_nextType];
    }
    EXPECT_EQ(counts.size(), 7u);
    for (auto& [type, n] : counts) {
        ASSERT_LE(type, 6);
        // About 1000 draws per type are expected, give or take 140.
        EXPECT_NEAR(double(n) / draws, 1.0 / 7, 0.02) << type;
    }
    EXPECT_FALSE(m_board->m_gameOver);
}

TEST_F(ScoringTest, adventure_draws_from_the_bag_and_says_which_entry) {
    LevelSelect* level = LevelSelect::getInstance();
    level->setMode(3);
    // The bag is reversed so that entry and type differ. Type 4 sits in entry 15 and must print
    // "Random 15"; printing the type instead would fail.
    for (int i = 0; i < 20; ++i) level->m_pieceBag[i] = 19 - i;
    srand48(11);
    std::map<int, int> counts;
    const int draws = 4000;
    testing::internal::CaptureStdout();
    std::vector<int> chosen;
    for (int i = 0; i < draws; ++i) {
        m_board->initNextBrick();
        chosen.push_back(m_board->m_nextType);
        ++counts[m_board->m_nextType];
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::string expected;
    for (int type : chosen) expected += "Random " + std::to_string(19 - type) + "\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(counts.size(), 20u);
    for (auto& [type, n] : counts) EXPECT_NEAR(double(n) / draws, 0.05, 0.012) << type;
}

TEST_F(ScoringTest, adventure_bag_of_one_type_gives_only_that_type) {
    LevelSelect* level = LevelSelect::getInstance();
    level->setMode(3);
    for (int& t : level->m_pieceBag) t = 13;
    for (long seed : {1L, 2L, 3L, 4L}) {
        srand48(seed);
        newBoard();
        // The new board's own first choice must come from the bag too, without the square's extra
        // share.
        EXPECT_EQ(m_board->m_nextType, 13);
        // Captured only to keep the draw messages out of the test output; the text is dropped.
        testing::internal::CaptureStdout();
        for (int i = 0; i < 10; ++i) {
            m_board->initNextBrick();
            EXPECT_EQ(m_board->m_nextType, 13);
        }
        testing::internal::GetCapturedStdout();
    }
}

TEST_F(ScoringTest, block_limit_counts_down_and_ends_the_game) {
    // The limit switches the counting on, while the layer holds the count itself. Both are set by
    // hand because the fixture skips the play screen's set-up.
    LevelSelect::getInstance()->m_blockLimit = 3;
    m_layer->m_blocksLeft = 3;
    struct Step {
        int left;
        const char* label;
        bool over;
    };
    // The game ends on the choice that brings the count to 0, not on the one after it.
    const Step steps[] = {{2, "2", false}, {1, "1", false}, {0, "0", true}};
    for (const Step& s : steps) {
        m_board->initNextBrick();
        EXPECT_EQ(m_layer->m_blocksLeft, s.left);
        EXPECT_EQ(m_blocksLeftLabel->getString(), s.label);
        EXPECT_EQ(m_board->m_gameOver, s.over);
    }
    newBoard();
    // Set after newBoard, so that nothing done while building the board can change the starting
    // count.
    m_layer->m_blocksLeft = 1;
    m_board->initNextBrick();
    EXPECT_TRUE(m_board->m_gameOver) << "a limit of one ends at the first choice";
}

TEST_F(ScoringTest, no_block_limit_leaves_the_counter) {
    // At 0, a stray decrement would show as -1 and a stray end check as a finished game.
    m_layer->m_blocksLeft = 0;
    m_board->initNextBrick();
    EXPECT_EQ(m_layer->m_blocksLeft, 0);
    EXPECT_FALSE(m_board->m_gameOver);
}
