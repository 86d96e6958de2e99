// Mode and level state: setMode and setLevel rules, mission sentences and the sixty levels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UserDefault.h"
#include "progress/LevelCatalogue.h"
#include "progress/LevelSelect.h"

namespace {

// Checks the rules that turn a mode, a world and a level number into a goal, a mission sentence, a
// starting board and a piece bag. Most tests go through pick, which follows the order the level
// grid uses, and then compare the fields of the shared LevelSelect with tables written out here.
// Those tables are a second copy of the level data, so a deliberate change to a level has to be
// made in them as well. Boards are stored with row 0 at the bottom, while drawings and failure
// messages run from the top down.
class LevelStateTest : public ::testing::Test {
protected:
    // Points saved data at a new temporary directory. mkdtemp writes the final name into pattern,
    // which is why it is a writable array and not a string literal. UserDefault is dropped after
    // the variable is set, so that it is next created with the new directory. LevelSelect itself
    // is not reset here, so each test sets the fields it relies on.
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-levels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("QUORRIN_DATA_DIR", pattern, 1);
        stage::UserDefault::destroyInstance();
        ls = LevelSelect::getInstance();
    }
    void TearDown() override { stage::UserDefault::destroyInstance(); }

    // The path of the level grid: setMode(3) when it is built, then a level button.
    void pick(int world, int level) {
        // The order matters. setMode(3) wipes the previous goal but leaves the world alone, and
        // setLevel uses m_world to find the level's row, so the world has to be set before it.
        ls->setMode(3);
        ls->m_world = world;
        ls->setLevel(level);
    }

    LevelSelect* ls = nullptr;
};

// One row of the goals tables, as the game's design lists them.
struct Goal {
    // Zero in seconds or blocks means no such limit, and zero in yellow means no line. The
    // three-star score is three times the points the sentence asks for, so 150 reads as 50 points.
    // Height is the number of rows up to the highest filled cell, and count is the number of
    // filled cells.
    int threeStar, seconds, blocks, yellow;
    float fall;
    int height, count;
};

// Indexed by level minus one. Level 20 has a three-star score but no limit and no line in all
// three tables.
const Goal kAmateur[20] = {
    {150, 60, 0, 0, 0.8f, 6, 44},    {216, 40, 0, 0, 0.8f, 3, 14},    {300, 30, 0, 4, 0.8f, 5, 30},
    {600, 70, 0, 4, 0.5f, 7, 46},    {150, 0, 30, 0, 0.8f, 3, 27},    {300, 0, 35, 0, 0.5f, 8, 34},
    {150, 0, 20, 4, 0.8f, 5, 17},    {300, 0, 40, 4, 0.8f, 8, 40},    {240, 30, 0, 0, 0.8f, 5, 25},
    {450, 70, 0, 0, 0.7f, 8, 32},    {600, 90, 0, 0, 0.5f, 11, 20},   {900, 120, 0, 4, 0.4f, 9, 24},
    {900, 120, 0, 4, 0.3f, 11, 34},  {1500, 180, 0, 4, 0.3f, 12, 43}, {750, 0, 80, 0, 0.5f, 11, 43},
    {750, 0, 80, 0, 0.4f, 13, 44},   {1200, 0, 100, 0, 0.4f, 14, 56}, {900, 0, 80, 4, 0.5f, 13, 50},
    {1200, 0, 100, 4, 0.4f, 16, 54}, {1200, 0, 0, 0, 0.4f, 12, 48},
};
// Levels 1 to 5 are timed, 6 to 10 timed with a yellow line, 11 to 15 limited by blocks, and 16 to
// 19 limited by blocks with a line.
const Goal kPro[20] = {
    {300, 50, 0, 0, 0.8f, 8, 45},    {600, 90, 0, 0, 0.6f, 8, 30},    {810, 100, 0, 0, 0.5f, 11, 44},
    {900, 120, 0, 0, 0.4f, 13, 48},  {1200, 130, 0, 0, 0.3f, 15, 50}, {1200, 130, 0, 4, 0.8f, 8, 32},
    {1200, 150, 0, 4, 0.6f, 9, 36},  {1650, 200, 0, 4, 0.5f, 12, 38}, {3000, 300, 0, 4, 0.5f, 13, 39},
    {3000, 300, 0, 4, 0.4f, 15, 70}, {450, 0, 50, 0, 0.8f, 6, 34},    {900, 0, 100, 0, 0.6f, 9, 45},
    {1500, 0, 120, 0, 0.3f, 12, 34}, {1500, 0, 110, 0, 0.3f, 14, 43}, {1800, 0, 120, 0, 0.3f, 15, 32},
    {900, 0, 75, 4, 0.8f, 8, 28},    {1350, 0, 115, 4, 0.7f, 11, 44}, {2100, 0, 190, 4, 0.5f, 16, 40},
    {2100, 0, 190, 4, 0.4f, 16, 38}, {1000, 0, 0, 0, 0.4f, 13, 59},
};
// Rows 10 to 20 are the same as in kPro, and a test below requires the two worlds to agree there,
// so change both together.
const Goal kMaster[20] = {
    {600, 60, 0, 0, 0.8f, 6, 40},    {750, 90, 0, 0, 0.6f, 7, 36},    {810, 100, 0, 0, 0.5f, 10, 36},
    {900, 120, 0, 0, 0.4f, 10, 24},  {1200, 130, 0, 0, 0.3f, 12, 39}, {1350, 140, 0, 4, 0.8f, 7, 26},
    {1710, 150, 0, 4, 0.6f, 8, 30},  {2100, 200, 0, 4, 0.5f, 9, 28},  {3000, 300, 0, 4, 0.5f, 10, 26},
    {3000, 300, 0, 4, 0.4f, 15, 70}, {450, 0, 50, 0, 0.8f, 6, 34},    {900, 0, 100, 0, 0.6f, 9, 45},
    {1500, 0, 120, 0, 0.3f, 12, 34}, {1500, 0, 110, 0, 0.3f, 14, 43}, {1800, 0, 120, 0, 0.3f, 15, 32},
    {900, 0, 75, 4, 0.8f, 8, 28},    {1350, 0, 115, 4, 0.7f, 11, 44}, {2100, 0, 190, 4, 0.5f, 16, 40},
    {2100, 0, 190, 4, 0.4f, 16, 38}, {1000, 0, 0, 0, 0.4f, 13, 59},
};
// Worlds and levels count from 1, so world 2 level 7 is kGoals[1][6].
const Goal* const kGoals[3] = {kAmateur, kPro, kMaster};

// The sentence a level's goal should produce (the play screen shows it).
std::string expectedMission(const Goal& g, int level) {
    // One star's worth of points, by whole-number division: 150 gives 50, and 1000 would give 333.
    const std::string T = std::to_string(g.threeStar / 3);
    // Has to come first: level 20 has neither limit, so Amateur 20 would otherwise fall through to
    // "Get 400 points in 0 blocks".
    if (level == 20) return "Earn as much points as you can";
    // A yellow line outranks the score, so these sentences name no points. The space before the
    // line break is part of the expected text.
    if (g.yellow) {
        if (g.blocks)
            return "Remove blocks under the yellow \nline in " + std::to_string(g.blocks) + " blocks";
        return "Remove blocks under the yellow \nline in " + std::to_string(g.seconds) + " seconds";
    }
    if (g.seconds) return "Get " + T + " points in " + std::to_string(g.seconds) + " seconds";
    return "Get " + T + " points in " + std::to_string(g.blocks) + " blocks";
}

// Searches from the top row down and returns the first occupied index plus one, so a highest cell
// in row 5 gives 6 and an empty board gives 0.
int pileHeight(const int board[20][10]) {
    for (int r = 19; r >= 0; --r)
        for (int c = 0; c < 10; ++c)
            if (board[r][c]) return r + 1;
    return 0;
}

// Shows a board as rows from the top of the pile down, for failure messages.
std::string picture(const int board[20][10]) {
    std::string s;
    // Starts at the highest occupied row, so an empty board gives an empty string.
    for (int r = pileHeight(board) - 1; r >= 0; --r) {
        for (int c = 0; c < 10; ++c) s += board[r][c] ? char('0' + board[r][c]) : '.';
        s += '\n';
    }
    return s;
}

}  // namespace

// Modes 1 and 2 clear the world and level. Mode 3 keeps them, and so do 0 and 7, which are here to
// show that other numbers leave them alone too.
TEST_F(LevelStateTest, set_mode_keeps_world_and_level_only_in_adventure) {
    struct Case {
        int mode, world, level;
    };
    const Case cases[] = {{1, 0, 0}, {2, 0, 0}, {3, 2, 13}, {0, 2, 13}, {7, 2, 13}};
    for (const Case& c : cases) {
        // Set again for every case, because modes 1 and 2 leave zeros that would hide whether the
        // next mode keeps the values.
        ls->m_world = 2;
        ls->m_level = 13;
        ls->setMode(c.mode);
        EXPECT_EQ(ls->m_mode, c.mode);
        EXPECT_EQ(ls->m_world, c.world) << "mode " << c.mode;
        EXPECT_EQ(ls->m_level, c.level) << "mode " << c.mode;
    }
}

TEST_F(LevelStateTest, set_mode_clears_goal_but_not_bag_fall_interval_or_board) {
    pick(1, 20);  // sets every flag and a goal
    ASSERT_TRUE(ls->m_speedUp && ls->m_risingRows && ls->m_scoreToTime);
    // Level 20 leaves these three at zero, so they are filled by hand; otherwise the checks for
    // zero after setMode would prove nothing.
    ls->m_timeLimit = 9;
    ls->m_blockLimit = 9;
    ls->m_yellowLine = 4;
    int bag0 = ls->m_pieceBag[0];
    // Row 11 is the top row of Amateur 20's twelve-row pile, and column 1 of it is filled. The
    // last check confirms that, so the comparison is not merely zero against zero.
    int cell = ls->m_startBoard[11][1];
    ls->setMode(3);
    EXPECT_FALSE(ls->m_speedUp);
    EXPECT_FALSE(ls->m_risingRows);
    EXPECT_FALSE(ls->m_scoreToTime);
    EXPECT_EQ(ls->m_threeStarScore, 0);
    EXPECT_EQ(ls->m_yellowLine, 0);
    EXPECT_EQ(ls->m_timeLimit, 0);
    EXPECT_EQ(ls->m_blockLimit, 0);
    EXPECT_TRUE(ls->m_missionText.empty());
    EXPECT_EQ(ls->m_pieceBag[0], bag0);
    // The interval Amateur 20 set, still in place after setMode.
    EXPECT_FLOAT_EQ(ls->m_fallInterval, 0.4f);
    EXPECT_EQ(ls->m_startBoard[11][1], cell);
    EXPECT_NE(cell, 0);
}

TEST_F(LevelStateTest, mission_sentence_follows_the_goal_fields) {
    // With no world set, setLevel applies no row and writes the sentence from the fields.
    struct Case {
        bool scoreToTime;
        int yellow, seconds, blocks, threeStar;
        const char* text;
    };
    // The rows fix which field wins when several are set. A score goal names the seconds before
    // the blocks, while a yellow line names the blocks before the seconds. With m_scoreToTime on,
    // the time is ignored and only a block limit without a line gives a target, spelled with a
    // capital B in "Blocks".
    const Case cases[] = {
        {false, 0, 60, 0, 150, "Get 50 points in 60 seconds"},
        {false, 0, 60, 30, 150, "Get 50 points in 60 seconds"},
        {false, 0, 0, 30, 1000, "Get 333 points in 30 blocks"},
        {false, 0, 0, 0, 1000, "Earn as much points as you can"},
        {false, 4, 0, 20, 150, "Remove blocks under the yellow \nline in 20 blocks"},
        {false, 4, 70, 20, 150, "Remove blocks under the yellow \nline in 20 blocks"},
        {false, 4, 70, 0, 600, "Remove blocks under the yellow \nline in 70 seconds"},
        {true, 4, 70, 20, 600, "Earn as much points as you can"},
        {true, 0, 70, 30, 1000, "Get 333 points in 30 Blocks"},
        {true, 0, 70, 0, 1000, "Earn as much points as you can"},
    };
    for (const Case& c : cases) {
        // setMode clears the goal fields, so it has to run before they are filled in, and setLevel
        // has to come last because it builds the sentence from them.
        ls->setMode(3);
        ls->m_world = 0;
        ls->m_scoreToTime = c.scoreToTime;
        ls->m_yellowLine = c.yellow;
        ls->m_timeLimit = c.seconds;
        ls->m_blockLimit = c.blocks;
        ls->m_threeStarScore = c.threeStar;
        ls->setLevel(5);
        EXPECT_EQ(ls->m_missionText, c.text);
        EXPECT_EQ(ls->m_level, 5);
    }
}

TEST_F(LevelStateTest, set_level_without_world_after_set_mode_is_free_play) {
    ls->setMode(3);
    ls->m_world = 0;
    ls->setLevel(4);
    EXPECT_EQ(ls->m_missionText, "Earn as much points as you can");
}

// Picking a level twice must give its sentence once, not joined to the earlier one, and picking
// another level must replace it.
TEST_F(LevelStateTest, replay_through_the_level_grid_keeps_one_sentence) {
    pick(1, 7);
    pick(1, 7);
    EXPECT_EQ(ls->m_missionText, "Remove blocks under the yellow \nline in 20 blocks");
    pick(1, 1);
    EXPECT_EQ(ls->m_missionText, "Get 50 points in 60 seconds");
}

// Callers pass rows as they are drawn, top first, and the stored board counts up from the floor,
// so row r lands in 19 - r: 0 goes to 19 and 19 goes to 0.
TEST_F(LevelStateTest, set_level_board_turns_top_first_rows_upside_down) {
    int rows[20][10] = {};
    rows[0][3] = 5;   // top row of the well
    rows[19][9] = 2;  // bottom row
    ls->setLevelBoard(rows);
    EXPECT_EQ(ls->m_startBoard[19][3], 5);
    EXPECT_EQ(ls->m_startBoard[0][9], 2);
    // The cell's old position must be empty, which shows the rows were moved and not copied to
    // both places.
    EXPECT_EQ(ls->m_startBoard[0][3], 0);
}

TEST_F(LevelStateTest, every_level_matches_the_goals_tables) {
    for (int w = 1; w <= 3; ++w)
        for (int l = 1; l <= 20; ++l) {
            SCOPED_TRACE("world " + std::to_string(w) + " level " + std::to_string(l));
            const Goal& g = kGoals[w - 1][l - 1];
            // All sixty levels are picked in turn on the same object, so a value left over from
            // the level before would also fail here.
            pick(w, l);
            EXPECT_EQ(ls->m_world, w);
            EXPECT_EQ(ls->m_level, l);
            EXPECT_EQ(ls->m_threeStarScore, g.threeStar);
            EXPECT_EQ(ls->m_timeLimit, g.seconds);
            EXPECT_EQ(ls->m_blockLimit, g.blocks);
            EXPECT_EQ(ls->m_yellowLine, g.yellow);
            EXPECT_FLOAT_EQ(ls->m_fallInterval, g.fall);
            // The three special flags belong to level 20 of each world and must be off again on
            // every other level, including level 1 of the next world.
            EXPECT_EQ(ls->m_speedUp, l == 20);
            EXPECT_EQ(ls->m_risingRows, l == 20);
            EXPECT_EQ(ls->m_scoreToTime, l == 20);
            EXPECT_EQ(ls->m_missionText, expectedMission(g, l));
            // No level uses a time and a block limit together.
            EXPECT_FALSE(g.seconds && g.blocks);
        }
}

TEST_F(LevelStateTest, every_starting_board_has_its_height_and_count_and_no_full_row) {
    for (int w = 1; w <= 3; ++w)
        for (int l = 1; l <= 20; ++l) {
            const Goal& g = kGoals[w - 1][l - 1];
            pick(w, l);
            SCOPED_TRACE("world " + std::to_string(w) + " level " + std::to_string(l) + "\n" +
                         picture(ls->m_startBoard));
            int count = 0;
            for (int r = 0; r < 20; ++r) {
                int inRow = 0;
                for (int c = 0; c < 10; ++c) {
                    const int v = ls->m_startBoard[r][c];
                    // Zero is an empty cell and 1 to 7 are the block values a board may hold.
                    EXPECT_TRUE(v >= 0 && v <= 7) << "cell " << r << "," << c << " = " << v;
                    if (v) ++inRow;
                }
                // No row may start out complete; nine filled cells are the most allowed.
                EXPECT_LT(inRow, 10) << "complete row " << r;
                count += inRow;
            }
            EXPECT_EQ(pileHeight(ls->m_startBoard), g.height);
            EXPECT_EQ(count, g.count);
            if (g.yellow) {
                // At least one filled cell must stand above the line: Amateur 7 has height 5
                // against a line at 4, so only its top row is over it.
                EXPECT_GT(pileHeight(ls->m_startBoard), g.yellow);
            }
        }
}

// Above a yellow line every gap is open from above, so the line can be reached (the printed
// Amateur 8 is the one board that hides cells above its line).
TEST_F(LevelStateTest, yellow_line_boards_are_open_above_the_line) {
    for (int w = 1; w <= 3; ++w)
        for (int l = 1; l <= 20; ++l) {
            if (w == 1 && l == 8) continue;
            pick(w, l);
            // Read from the picked level and not from kGoals, so the test follows whatever the
            // level really set.
            if (!ls->m_yellowLine) continue;
            SCOPED_TRACE("world " + std::to_string(w) + " level " + std::to_string(l) + "\n" +
                         picture(ls->m_startBoard));
            for (int c = 0; c < 10; ++c) {
                bool gap = false;
                // A line at 4 has rows 0 to 3 beneath it, so row 4 is the first one checked. Going
                // up the column, an empty cell sets gap, and any filled cell met after that is
                // covering it. Gaps below the line are not looked at.
                for (int r = ls->m_yellowLine; r < 20; ++r) {
                    if (!ls->m_startBoard[r][c])
                        gap = true;
                    else
                        EXPECT_FALSE(gap) << "covered gap in column " << c << " under row " << r;
                }
            }
        }
}

// The first levels of each world have no covered hole at all and an empty column.
TEST_F(LevelStateTest, first_levels_of_each_world_have_no_covered_holes) {
    for (int w = 1; w <= 3; ++w)
        for (int l = 1; l <= 5; ++l) {
            // These two are pictures and not ordinary piles, and they do contain covered holes.
            if ((w == 1 && l == 1) || (w == 3 && l == 4)) continue;  // drawn boards
            pick(w, l);
            SCOPED_TRACE("world " + std::to_string(w) + " level " + std::to_string(l) + "\n" +
                         picture(ls->m_startBoard));
            bool emptyColumn = false;
            for (int c = 0; c < 10; ++c) {
                bool gap = false, any = false;
                // The same upward walk as for the yellow line, but from the floor, so a hole at
                // any depth counts. An empty column sets gap without ever failing, and any stays
                // false for it.
                for (int r = 0; r < 20; ++r) {
                    if (!ls->m_startBoard[r][c])
                        gap = true;
                    else {
                        any = true;
                        EXPECT_FALSE(gap) << "hole in column " << c << " under row " << r;
                    }
                }
                emptyColumn = emptyColumn || !any;
            }
            EXPECT_TRUE(emptyColumn);
        }
}

TEST_F(LevelStateTest, drawn_boards_are_exact) {
    struct Case {
        // The rows are written as they look on screen, top first, one character for each of the
        // ten columns, with a dot for an empty cell. Blank rows at the bottom must be written out
        // too, as in the world 3 board, or the drawing would sit too low.
        int world, level;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1, 1, {"34....4.3.", "56...62131", "12...13151", "331..42322", "411.112121", "112.111311"}},
        {1,
         8,
         {".556..655.", "4...66...4", "4...66...4", ".556..655.", ".223..322.", "1...33...1", "1...33...1",
          ".223..322."}},
        {3,
         4,
         {"..77..77..", "..77..77..", "..77..77..", "..77..77..", "..........", ".1......1.", "..1....1..",
          "...1111...", "..........", ".........."}},
        {1,
         20,
         {".1.1.1.1.1", ".1.1.1.1.1", ".1.1.1.1.1", "2.2.2.2.2.", ".3.3.3.3.3", ".3.3.3.3.3", "4...44...4",
          ".444..444.", ".5......5.", "..5....5..", "...5..5...", "....55...."}},
    };
    for (const Case& c : cases) {
        pick(c.world, c.level);
        std::string want;
        for (const std::string& r : c.rows) want += r + "\n";
        std::string got;
        // Reads the stored board from the drawing's top row down to row 0, so both strings run in
        // the same direction. A six-row drawing starts at stored row 5.
        for (int r = int(c.rows.size()) - 1; r >= 0; --r) {
            for (int col = 0; col < 10; ++col)
                got += ls->m_startBoard[r][col] ? char('0' + ls->m_startBoard[r][col]) : '.';
            got += '\n';
        }
        EXPECT_EQ(got, want) << "world " << c.world << " level " << c.level;
        // The comparison covers only the drawn rows, so everything above them is checked to be
        // empty here.
        for (int r = int(c.rows.size()); r < 20; ++r)
            for (int col = 0; col < 10; ++col) EXPECT_EQ(ls->m_startBoard[r][col], 0);
    }
}

TEST_F(LevelStateTest, pro_and_master_share_levels_ten_to_twenty_but_not_their_bags) {
    for (int l = 10; l <= 20; ++l) {
        pick(2, l);
        int proBoard[20][10];
        // The next pick overwrites the same LevelSelect, so the board has to be copied and not
        // just pointed to. The other values are kept for the same reason.
        std::memcpy(proBoard, ls->m_startBoard, sizeof proBoard);
        const int proGoal[] = {ls->m_threeStarScore, ls->m_yellowLine, ls->m_timeLimit, ls->m_blockLimit};
        const float proFall = ls->m_fallInterval;
        const int proBag0 = ls->m_pieceBag[0];
        pick(3, l);
        EXPECT_EQ(std::memcmp(proBoard, ls->m_startBoard, sizeof proBoard), 0) << "level " << l;
        const int masterGoal[] = {ls->m_threeStarScore, ls->m_yellowLine, ls->m_timeLimit, ls->m_blockLimit};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(proGoal[i], masterGoal[i]) << "level " << l;
        EXPECT_FLOAT_EQ(proFall, ls->m_fallInterval);
        // The first entry is enough to tell the bags apart: Pro's starts with 0, Master's with 13,
        // or with 14 at level 10.
        EXPECT_NE(proBag0, ls->m_pieceBag[0]);
    }
}

TEST_F(LevelStateTest, each_level_deals_from_its_bag) {
    using Bag = std::vector<int>;
    // One bag of twenty entries serves a whole world, except Master's levels 6 to 10, which have
    // their own below. The order of the entries is checked as well as their values.
    const Bag amateur = {7, 8, 9, 10, 10, 11, 11, 9, 8, 9, 7, 8, 9, 10, 10, 11, 11, 9, 8, 9};
    const Bag pro = {0, 1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 7, 8, 9, 10, 11, 6, 0};
    const Bag master = {13, 14, 15, 16, 17, 18, 19, 12, 0, 1, 2, 3, 4, 1, 5, 6, 8, 9, 10, 11};
    const Bag master6 = {12, 13, 14, 15, 16, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 10, 11};
    const Bag master7 = {12, 14, 15, 16, 17, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 10, 11};
    const Bag master8 = {14, 15, 16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 0, 0, 10, 11};
    const Bag master9 = {14, 15, 16, 17, 19, 0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 0, 10, 11};
    for (int w = 1; w <= 3; ++w)
        for (int l = 1; l <= 20; ++l) {
            const Bag* want = w == 1 ? &amateur : w == 2 ? &pro : &master;
            // Each of these replaces the world's default chosen above. Levels 9 and 10 share a
            // bag, and from 11 on Master goes back to its usual one.
            if (w == 3 && l == 6) want = &master6;
            if (w == 3 && l == 7) want = &master7;
            if (w == 3 && l == 8) want = &master8;
            if (w == 3 && (l == 9 || l == 10)) want = &master9;
            pick(w, l);
            EXPECT_EQ(Bag(ls->m_pieceBag, ls->m_pieceBag + 20), *want) << "world " << w << " level " << l;
        }
}

TEST_F(LevelStateTest, catalogue_refuses_levels_outside_the_worlds) {
    // Both numbers count from 1, so the refusals are tried just outside each end: worlds 0 and 4,
    // levels 0 and 21. A refusal is a null pointer, so callers have to check before using the
    // result.
    EXPECT_EQ(LevelCatalogue::level(0, 1), nullptr);
    EXPECT_EQ(LevelCatalogue::level(4, 1), nullptr);
    EXPECT_EQ(LevelCatalogue::level(1, 0), nullptr);
    EXPECT_EQ(LevelCatalogue::level(1, 21), nullptr);
    EXPECT_EQ(LevelCatalogue::bag(3, 21), nullptr);
    // A level number the screens never ask for applies only the world's bag and interval.
    pick(2, 5);
    pick(1, 0);
    EXPECT_EQ(ls->m_pieceBag[0], 7);
    EXPECT_FLOAT_EQ(ls->m_fallInterval, 0.8f);
    EXPECT_EQ(ls->m_missionText, "Earn as much points as you can");
}
