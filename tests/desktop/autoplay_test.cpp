// The autoplayer: its copy of the well and its choices, and whole games played through the
// play screen's buttons with fixed seeds, so that a change of the rules that makes a level
// unwinnable shows here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop/AutoPlayer.h"
#include "platform/UserDefault.h"
#include "progress/LevelSelect.h"
#include "screens/AppEntry.h"
#include "services/Utils.h"

using namespace desktop;

namespace {

constexpr int kI = 0, kSquare = 6, kSingle = 7, kThreeI = 10;

BotTiming slowTiming() {
    BotTiming t;
    t.gravityInterval = 10;  // no gravity while the bot presses
    return t;
}

}  // namespace

TEST(AutoPlayGrid, full_rows_go_and_the_rows_above_drop) {
    BotGrid g = BotGrid::fromText({
        "1.........",
        "1111111111",
        ".1........",
        "1111111111",
    });
    EXPECT_EQ(g.height(), 4);
    EXPECT_EQ(g.clearFullRows(), 2);
    EXPECT_EQ(g.height(), 2);
    EXPECT_TRUE(g.filled(1, 0));
    EXPECT_TRUE(g.filled(0, 1));
    EXPECT_FALSE(g.filled(0, 0));
}

TEST(AutoPlayGrid, max_y_looks_only_at_the_columns_and_rows_asked) {
    BotGrid g = BotGrid::fromText({"........1.", "..........", "1........."});
    EXPECT_EQ(g.maxY(0, 9, 20), 3);
    EXPECT_EQ(g.maxY(0, 7, 20), 1);
    EXPECT_EQ(g.maxY(1, 7, 20), 0);
    EXPECT_EQ(g.maxY(0, 9, 2), 1);
    EXPECT_EQ(g.maxY(-3, 20, 20), 3);
}

// The copy must land a piece where the game lands it: a hard drop stops on the highest block
// under any of its columns, and a turn takes the shape's wall kick.
TEST(AutoPlayPiece, moves_turns_and_drops_as_the_game_does) {
    BotGrid g = BotGrid::fromText({"...1......", "...1......"});
    BotPiece square = BotPiece::spawn(kSquare);
    ASSERT_TRUE(square.fits(g));
    EXPECT_FALSE(square.rotate(g, 1));  // the square does not turn
    ASSERT_TRUE(square.shift(g, -1));
    ASSERT_TRUE(square.shift(g, -1));  // columns 3 and 4
    square.hardDrop(g);
    int lowest = 99;
    for (int k = 0; k < square.count; ++k) lowest = std::min(lowest, square.cells[k][1]);
    EXPECT_EQ(lowest, 2);

    BotPiece bar = BotPiece::spawn(kI);
    for (int i = 0; i < 5; ++i) bar.shift(g, -1);
    EXPECT_EQ(bar.column, 0);
    ASSERT_TRUE(bar.rotate(g, 1));  // lying down, kicked from column 0 to 1
    EXPECT_EQ(bar.column, 1);
    for (int k = 0; k < bar.count; ++k) EXPECT_GE(bar.cells[k][0], 0);
}

TEST(AutoPlaySimulate, a_refused_or_too_slow_path_is_not_reachable) {
    BotGrid wall = BotGrid::fromText(std::vector<std::string>(BotGrid::kRows, "...1......"));
    BotPiece piece = BotPiece::spawn(kSingle);
    EXPECT_TRUE(botSimulate(wall, piece, slowTiming(), 0, 5).reachable);
    EXPECT_FALSE(botSimulate(wall, piece, slowTiming(), 0, 1).reachable) << "through the wall";

    BotTiming fast;
    fast.gravityInterval = 0.01f;  // a row nearly every frame: far columns cannot be reached
    BotGrid empty;
    EXPECT_FALSE(botSimulate(empty, piece, fast, 0, 0).reachable);
    EXPECT_TRUE(botSimulate(empty, piece, fast, 0, 5).reachable);
}

TEST(AutoPlayCombo, landings_pay_row_points_and_the_growing_bonus) {
    BotCombo c;
    EXPECT_EQ(c.land(1), 10);  // arms the combo
    EXPECT_EQ(c.land(1), 20);  // 10 + 10
    EXPECT_EQ(c.land(4), 110);  // 90 + 20
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.land(0), 0);  // the window of 3 holds
    EXPECT_EQ(c.level, 20);
    EXPECT_EQ(c.land(0), 0);  // and breaks on the fourth landing without a clear
    EXPECT_EQ(c.level, -10);
    EXPECT_EQ(c.land(2), 25);
}

// A deep well beside a flat stack: the bar goes down the well and clears four rows.
TEST(AutoPlayChoose, takes_the_clear_and_avoids_holes) {
    BotGrid g = BotGrid::fromText({
        "111111111.",
        "111111111.",
        "111111111.",
        "111111111.",
    });
    BotGoal goal;
    goal.threeStarScore = 300;
    BotPlacement p = botChoose(g, BotPiece::spawn(kI), kSquare, goal, slowTiming(), BotCombo{}, 0);
    ASSERT_TRUE(p.found);
    BotMove m = botSimulate(g, BotPiece::spawn(kI), slowTiming(), p.state, p.column);
    EXPECT_EQ(m.cleared, 4);
    EXPECT_EQ(m.after.height(), 0);

    // A three-bar on a floor with one gap: standing it up in the gap leaves no hole.
    BotGrid gap = BotGrid::fromText({"1111.11111"});
    p = botChoose(gap, BotPiece::spawn(kThreeI), -1, goal, slowTiming(), BotCombo{}, 0);
    ASSERT_TRUE(p.found);
    EXPECT_EQ(botSimulate(gap, BotPiece::spawn(kThreeI), slowTiming(), p.state, p.column).cleared, 1);
}

TEST(AutoPlayEvaluate, a_yellow_line_goal_wants_the_pile_under_the_line) {
    BotGoal line;
    line.yellowLine = 4;
    const BotGrid low = BotGrid::fromText({"11111.1111", "11111.1111"});
    const BotGrid high = BotGrid::fromText({"1.........", "1.........", "1.........", "1.........", "11111.1111"});
    EXPECT_GT(botEvaluate(low, line), botEvaluate(high, line));
    BotGoal score;
    EXPECT_LT(botEvaluate(low, score), botEvaluate(BotGrid{}, score));
}

TEST(AutoPlayResultLine, has_the_fixed_shape) {
    AutoPlayResult r;
    r.won = true;
    r.score = 340;
    r.seconds = 41.25;
    r.pieces = 23;
    r.stars = 3;
    EXPECT_EQ(formatResult(r), "won score 340 seconds 41.2 pieces 23 stars 3");
    r.won = false;
    r.stars = 0;
    EXPECT_EQ(formatResult(r), "lost score 340 seconds 41.2 pieces 23 stars 0");
}

// ---- whole games ------------------------------------------------------------------------------

struct GameCase {
    const char* mode;
    long seed;
    int world, level;
};

class AutoPlayGame : public ::testing::TestWithParam<GameCase> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-autoplay-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        setenv("QUORRIN_DATA_DIR", m_dir.c_str(), 1);
        stage::UserDefault::setDataDir(m_dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

// One level of each kind: score in time, line in time, score in blocks, line in blocks, and
// a Master level with the five-block pieces. Each is won, within its limit, with the stars the
// results popup saved, at a rate a person can press.
TEST_P(AutoPlayGame, wins_the_level_through_the_buttons) {
    const GameCase& c = GetParam();
    setSeedOverride(c.seed);
    setStartMode(c.mode);
    const AutoPlayResult r = autoplayGame(720, 1280, 400);
    ASSERT_TRUE(r.finished) << formatResult(r);
    EXPECT_TRUE(r.won) << formatResult(r);
    LevelSelect* level = LevelSelect::getInstance();
    ASSERT_EQ(level->m_world, c.world);
    ASSERT_EQ(level->m_level, c.level);
    EXPECT_GE(r.score, level->m_yellowLine ? 0 : level->m_threeStarScore / 3);
    if (level->m_timeLimit) {
        EXPECT_LE(r.seconds, level->m_timeLimit + 0.5);
    }
    if (level->m_blockLimit) {
        EXPECT_LT(r.pieces, level->m_blockLimit);
    }
    EXPECT_GT(r.pieces, 0);
    EXPECT_GE(r.stars, 1);
    EXPECT_EQ(level->getLevelStar(c.level), r.stars);
    EXPECT_LE(r.presses, int(8 * (r.seconds + 1))) << "more than 8 presses a second";
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoPlayGame,
                         ::testing::Values(GameCase{"adventure:1:1", 1, 1, 1}, GameCase{"adventure:1:12", 2, 1, 12},
                                           GameCase{"adventure:2:11", 3, 2, 11}, GameCase{"adventure:2:16", 4, 2, 16},
                                           GameCase{"adventure:3:6", 5, 3, 6}),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             return "world" + std::to_string(info.param.world) + "_level" +
                                    std::to_string(info.param.level);
                         });

// A lost game reads as lost: with the bot stopped at once, Classic ends at the top.
TEST(AutoPlayLost, classic_ends_as_a_loss_with_no_stars) {
    char pattern[] = "/tmp/quorrin-autoplay-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    stage::UserDefault::setDataDir(pattern);
    setSeedOverride(7);
    setStartMode("classic");
    // The bot plays Classic until the pace beats it or ten minutes pass, then lets it end.
    const AutoPlayResult r = autoplayGame(720, 1280, 1200);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.won);
    EXPECT_EQ(r.stars, 0);
    EXPECT_GT(r.score, 0);
}
