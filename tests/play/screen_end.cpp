// The end of a game in every mode: what ends it, won or lost, and what the results popup is
// handed. Each row is played by frames and button presses.
#include "screen_fixture.h"

#include "progress/GameOverLayer.h"

using namespace stage;

namespace {

// How the test drives a row to its end: TopOut and Blocks press the drop button, Clock only lets
// frames pass, and AtOnce does nothing because the results must already be up.
enum class End { TopOut, Clock, Blocks, AtOnce };

struct Case {
    const char* name;
    int mode;                                      // 1 Classic, 2 Challenge, 3 Adventure
    // Handed to adventure() in this order; classic and challenge rows leave them at 0 and unread.
    int level, threeStars, timeLimit, blockLimit, yellowLine;
    int startRows;                                 // rows of the starting board, gap in column 0
    int score;                                     // set once play runs
    End end;
    bool won;
    // Compared with the popup's m_remain. The row with a limit of 10 blocks expects 9, as its
    // first piece is already on the board.
    int remain;                                    // -1: the whole seconds left on the clock
};

// With threeStars at 300 a score of 100 wins and 99 loses. Topping out loses level 2 even at 150,
// yet level 20 still wins that way at 100. On level 7 the score does not help: 500 loses once the
// blocks run out, while a start of 3 or 4 rows under a yellow line of 4 wins at once.
const Case kCases[] = {
    {"classic_top_out", 1, 0, 0, 0, 0, 0, 0, 40, End::TopOut, false, 0},
    {"challenge_top_out", 2, 0, 0, 0, 0, 0, 0, 40, End::TopOut, false, 0},
    {"challenge_clock", 2, 0, 0, 0, 0, 0, 0, 40, End::Clock, false, 0},
    {"score_time_reached", 3, 2, 300, 4, 0, 0, 0, 100, End::Clock, true, 0},
    {"score_time_missed", 3, 2, 300, 4, 0, 0, 0, 99, End::Clock, false, 0},
    {"score_time_top_out", 3, 2, 300, 60, 0, 0, 10, 150, End::TopOut, false, 0},
    {"score_blocks_reached", 3, 2, 300, 0, 3, 0, 0, 120, End::Blocks, true, 0},
    {"score_blocks_missed", 3, 2, 300, 0, 3, 0, 0, 50, End::Blocks, false, 0},
    {"score_blocks_top_out", 3, 2, 300, 0, 40, 0, 10, 150, End::TopOut, false, 0},
    {"yellow_time_at_once", 3, 7, 300, 30, 0, 4, 3, 0, End::AtOnce, true, -1},
    {"yellow_blocks_at_once", 3, 7, 300, 0, 10, 4, 4, 0, End::AtOnce, true, 9},
    {"yellow_no_limit_at_once", 3, 7, 300, 0, 0, 4, 2, 0, End::AtOnce, false, 0},
    {"yellow_time_runs_out", 3, 7, 300, 3, 0, 4, 6, 0, End::Clock, false, 0},
    {"yellow_blocks_run_out", 3, 7, 300, 0, 3, 4, 6, 500, End::Blocks, false, 0},
    {"last_level_top_out_reached", 3, 20, 300, 0, 0, 0, 10, 100, End::TopOut, true, 0},
    {"last_level_top_out_missed", 3, 20, 300, 0, 0, 0, 10, 60, End::TopOut, false, 0},
    {"last_level_clock_reached", 3, 20, 300, 0, 0, 0, 0, 100, End::Clock, true, 0},
};

}  // namespace

class PlayScreenEndTest : public PlayScreenTest {
protected:
    // Hard drops, one a press, until the results show.
    void dropUntilOver(GamePlayLayer* play, int maxDrops) {
        const Vec2 drop = onScreen(play, Vec2(610, 250));
        // The cap makes a game that does not end fail the caller's m_resultShown assertion instead
        // of looping forever.
        for (int i = 0; i < maxDrops && !play->m_resultShown; ++i) {
            tap(drop);
            // One frame carries out the drop and the next spawns the following piece, so each
            // press has a piece to act on.
            frames(2);
        }
    }
};

TEST_F(PlayScreenEndTest, every_way_a_game_ends) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The sound counts below are per row; without this, earlier losses would add to them.
        AudioEngine::getInstance()->clearLog();
        GamePlayLayer* play = playing([&c](LevelSelect* s) {
            if (c.mode == 1) classic(s);
            else if (c.mode == 2) challenge(s);
            else {
                adventure(s, c.level, c.threeStars, c.timeLimit, c.blockLimit, c.yellowLine);
                // Column 0 stays empty so no starting row is complete. The cell values stay within
                // 1 to 7: column 6 gives 7, column 7 gives 1.
                for (int r = 0; r < c.startRows; ++r)
                    for (int col = 1; col < 10; ++col) s->m_startBoard[r][col] = 1 + col % 7;
            }
        });
        ASSERT_NE(play, nullptr);
        GorvelBoard* board = play->m_board;
        if (c.end == End::AtOnce) {
            EXPECT_TRUE(play->m_resultShown) << "ends on the first frame of play";
            ASSERT_NE(board->m_piece, nullptr);
            EXPECT_EQ(board->m_piece->m_pos.y, 19) << "before the first piece moved";
        } else {
            EXPECT_FALSE(play->m_resultShown);
            board->m_score = c.score;
            switch (c.end) {
            case End::TopOut: dropUntilOver(play, 40); break;
            case End::Blocks: dropUntilOver(play, 10); break;
            case End::Clock:
                // At 1/60 s a frame this waits at most 25 s, well over the 3 and 4 s limits in the
                // table.
                for (int i = 0; i < 60 * 25 && !play->m_resultShown; ++i) frames(1);
                EXPECT_EQ(play->m_timeLeft, 0);
                break;
            default: break;
            }
        }
        ASSERT_TRUE(play->m_resultShown);
        EXPECT_TRUE(board->m_gameOver);
        if (c.end == End::TopOut) {
            EXPECT_EQ(board->checkMaxY(0, 9, 20), 20);
        }
        if (c.end == End::Blocks) {
            EXPECT_EQ(play->m_blocksLeft, 0);
        }

        GameOverLayer* results = GameOverLayer::getInstance();
        EXPECT_EQ(results->getParent(), play);
        EXPECT_EQ(results->m_finalScore, board->m_score);
        // The cast drops the fraction, so 29.9 s left counts as 29.
        const int remain = c.remain == -1 ? int(play->m_timeLeft) : c.remain;
        EXPECT_EQ(results->m_remain, remain);
        if (c.remain == -1) {
            EXPECT_GE(remain, 29);
        }
        EXPECT_EQ(results->m_panel->getChildByTag(9)->isVisible(), c.won) << "mission complete shown on a win";
        EXPECT_EQ(countAudio("effect", "sfx/Gameover.ogg"), c.won ? 0 : 1);
        EXPECT_GE(countAudio("music-stop"), 1);

        // From now on the frame step does nothing.
        const float timeLeft = play->m_timeLeft;
        // May be null after a drop ended the game; the comparison below then shows that no new
        // piece spawned.
        const BrickObject* piece = board->m_piece;
        wait(1);
        EXPECT_EQ(play->m_timeLeft, timeLeft);
        EXPECT_EQ(board->m_piece, piece);
    }
}
