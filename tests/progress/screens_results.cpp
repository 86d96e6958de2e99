// The results popup: count-up, stars, the bonus line, the recorded progress and its buttons.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "play/GamePlayLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "support/ScreensFixture.h"
#include "support/FrameInk.h"

using namespace stage;

namespace {

class ResultsTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        launch();
        newHost();
    }

    // A bare scene under the popup, so that no game decides anything by itself.
    void newHost() {
        Scene* scene = Scene::create();
        m_host = Layer::create();
        scene->addChild(m_host);
        Director::getInstance()->replaceScene(scene);
        frames(1);
    }

    static void chooseLevel(int world, int level) {
        LevelSelect* select = LevelSelect::getInstance();
        select->m_world = world;
        select->setMode(3);
        select->setLevel(level);
    }

    // What the play controller does at the end of a game.
    void finish(int score, int remain, int won) {
        GameOverLayer* popup = GameOverLayer::getInstance();
        popup->m_bestScore = LevelSelect::getInstance()->getHighScore(0);
        popup->m_remain = remain;
        popup->m_finalScore = score;
        popup->reset(won);
        m_host->addChild(popup, 10);
        popup->animationIn();
    }

    static GameOverLayer* popup() { return GameOverLayer::getInstance(); }
    static Node* panelChild(int tag) { return popup()->m_panel->getChildByTag(tag); }
    static std::string text(int tag) { return static_cast<Label*>(panelChild(tag))->getString(); }

    Layer* m_host = nullptr;
};

TEST_F(ResultsTest, won_block_level_counts_the_bonus_and_saves_three_stars) {
    chooseLevel(1, 7);  // yellow line, 20 blocks, three stars at 150
    finish(100, 12, 1);
    EXPECT_TRUE(panelChild(9)->isVisible());
    EXPECT_FALSE(panelChild(8)->isVisible());
    EXPECT_TRUE(panelChild(12)->isVisible());
    EXPECT_EQ(popup()->m_bestScore, 150);

    wait(3.0f);  // panel in after 1.7 s, twenty ticks of 0.05 s
    EXPECT_EQ(text(3), "100");
    EXPECT_EQ(popup()->m_remain, 12);  // the bonus line has not arrived yet
    wait(3.0f);
    EXPECT_EQ(text(3), "340");
    EXPECT_EQ(text(21), "Blocks left: 0");
    EXPECT_EQ(popup()->m_starsShown, 3);

    LevelSelect* select = LevelSelect::getInstance();
    EXPECT_EQ(select->getLevelComplete(), 7);
    EXPECT_EQ(select->getLevelScore(7), 340);
    EXPECT_EQ(select->getLevelStar(7), 3);
    EXPECT_EQ(countAudio("effect", "sfx/MissionComplete.ogg"), 1);
}

// The count-up's stars against any stored Classic best: wide thirds, a negative best as none.
TEST_F(ResultsTest, stars_of_a_lost_game_hold_for_any_stored_best) {
    struct Case { int storedBest; int finalScore; int stars; };
    const Case cases[] = {
        {1500000000, 600000000, 1},
        {INT_MAX, 1431655764, 2},
        {-2000000000, 100, 3},
    };
    for (const Case& c : cases) {
        newHost();
        LevelSelect::getInstance()->setMode(1);
        stage::UserDefault::getInstance()->setIntegerForKey("sd_vantreolite_data_gameplay_classic", c.storedBest);
        finish(c.finalScore, 0, 0);
        wait(4.0f);
        EXPECT_EQ(text(3), std::to_string(c.finalScore)) << c.storedBest;
        EXPECT_EQ(popup()->m_starsShown, c.stars) << "best " << c.storedBest << ", score " << c.finalScore;
        popup()->exit();
    }
}

TEST_F(ResultsTest, yellow_line_time_bonus_is_saved_with_the_score) {
    chooseLevel(1, 3);  // yellow line in 30 seconds, three stars at 300
    finish(250, 12, 1);
    wait(8.0f);
    LevelSelect* select = LevelSelect::getInstance();
    EXPECT_EQ(select->getLevelScore(3), 490);
    EXPECT_EQ(select->getLevelStar(3), 3);
    EXPECT_EQ(text(3), "490");
    EXPECT_EQ(text(21), "Time Remain: 0");
}

TEST_F(ResultsTest, lower_total_keeps_the_stored_score_and_stars) {
    chooseLevel(2, 1);  // score in time, three stars at 300
    LevelSelect* select = LevelSelect::getInstance();
    select->saveHighScore(500, 0);
    select->saveLevelStar(3);
    finish(120, 0, 1);
    EXPECT_EQ(select->getLevelScore(1), 500);
    EXPECT_EQ(select->getLevelStar(1), 3);
    EXPECT_EQ(select->getLevelComplete(), 1);
    // The best label shows the score stored before the game.
    EXPECT_EQ(text(2), "500");
}

TEST_F(ResultsTest, stars_saved_use_half_and_third_of_the_three_star_score) {
    // Pro level 1: three stars at 300. Rising totals, since the stored count only grows.
    struct Case { int score; int stars; };
    const Case cases[] = {{99, 0}, {100, 1}, {149, 1}, {150, 2}, {299, 2}, {300, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        chooseLevel(2, 1);
        finish(c.score, 0, 1);
        EXPECT_EQ(LevelSelect::getInstance()->getLevelStar(1), c.stars);
        popup()->exit();
    }
}

TEST_F(ResultsTest, lost_level_shows_no_next_button_and_saves_nothing) {
    chooseLevel(1, 1);
    finish(40, 5, 0);
    EXPECT_FALSE(panelChild(12)->isVisible());
    EXPECT_TRUE(panelChild(8)->isVisible());
    EXPECT_FALSE(panelChild(9)->isVisible());
    EXPECT_EQ(popup()->m_bestScore, 150);
    wait(4.0f);
    EXPECT_EQ(text(3), "40");
    EXPECT_EQ(popup()->m_starsShown, 0);  // 40 is below 150 / 3
    EXPECT_EQ(LevelSelect::getInstance()->getLevelComplete(), 0);
    EXPECT_EQ(LevelSelect::getInstance()->getLevelScore(1), 0);
}

TEST_F(ResultsTest, classic_without_a_best_pops_one_star_per_tick) {
    LevelSelect::getInstance()->setMode(1);
    finish(50, 0, 0);
    EXPECT_EQ(popup()->m_bestScore, 0);
    wait(1.7f + 0.05f);
    int first = popup()->m_starsShown;
    EXPECT_GE(first, 1);
    frames(3);
    EXPECT_EQ(popup()->m_starsShown, first < 3 ? first + 1 : 3);
    wait(1.0f);
    EXPECT_EQ(popup()->m_starsShown, 3);
}

TEST_F(ResultsTest, zero_score_never_counts) {
    LevelSelect::getInstance()->setMode(2);
    finish(0, 0, 0);
    wait(4.0f);
    EXPECT_EQ(text(3), "0");
    EXPECT_EQ(popup()->m_starsShown, 0);
}

TEST_F(ResultsTest, buttons_detach_the_popup_and_change_the_scene) {
    // replay (11), next (12); the close button has no tag and is tapped at its place.
    chooseLevel(1, 2);
    finish(80, 0, 1);
    wait(2.0f);
    tapMenu(panelChild(11));
    frames(1);
    EXPECT_EQ(popup()->getParent(), nullptr);
    EXPECT_NE(running<GamePlayScene>(), nullptr);

    newHost();
    chooseLevel(1, 2);
    finish(80, 0, 1);
    wait(2.0f);
    tapMenu(panelChild(12));
    frames(1);
    EXPECT_EQ(popup()->getParent(), nullptr);
    EXPECT_NE(running<AdventureScene>(), nullptr);

    newHost();
    finish(80, 0, 0);
    wait(2.0f);
    tap(Vec2(670, 855));
    frames(1);
    EXPECT_EQ(popup()->getParent(), nullptr);
    EXPECT_NE(running<NewGameScene>(), nullptr);
}


// ---- the popup's texts against its art, as drawn at the four screen shapes ----

struct Shape { int w, h; };
const Shape kShapes[] = {{720, 1280}, {480, 800}, {640, 960}, {768, 1024}};

void frameOf(const Shape& shape) {
    GLView* view = GLView::getInstance();
    view->setFrameSize(float(shape.w), float(shape.h));
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
}
// Gives the view back the frame the other tests of the process expect.
struct FrameRestored {
    ~FrameRestored() { frameOf(kShapes[0]); }
};

// The yellow of the art's captions ("BEST", "SCORE").
bool captionYellow(const Color4B& c) { return c.r > 180 && c.g > 140 && c.b < 130; }
// The light rim of a number well.
bool wellRim(const Color4B& c) { return c.g > 140 && c.b > 180; }

// Once the bonus line has come to rest on the score row, it keeps clear of the SCORE caption, of
// the score well's rim and of the count inside it, for the longest bonus texts and totals the
// levels give.
TEST_F(ResultsTest, bonus_line_rests_clear_of_the_caption_the_well_and_the_count) {
    struct Case { int level; int remain; const char* count; };
    const Case cases[] = {
        {3, 12, "490"}, {7, 17, "340"}, {7, 3, "290"},
        {3, 271, "5867"}, {7, 163, "3585"},
    };
    FrameRestored restored;
    for (const Shape& shape : kShapes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + " level " +
                         std::to_string(c.level) + ", " + std::to_string(c.remain) + " left");
            frameOf(shape);
            newHost();
            chooseLevel(1, c.level);
            finish(250, c.remain, 1);
            wait(3.6f);  // the bonus line arrives 3.5 s after the reset and counts down
            Label* bonus = static_cast<Label*>(panelChild(21));
            Label* count = static_cast<Label*>(panelChild(3));
            ASSERT_EQ(bonus->getPositionY(), 540);
            count->setString(c.count);
            support::FrameInk ink;
            const support::PixelBox line = ink.inkOf(bonus), digits = ink.inkOf(count);
            const int margin = int(std::lround(8 * support::pixelsPerPoint(bonus)));
            ASSERT_FALSE(line.empty());
            ASSERT_FALSE(digits.empty());
            EXPECT_LE(line.right + margin, digits.left) << "bonus " << line << " count " << digits;

            // the art under the line and around it, with the texts hidden: no caption, no rim
            for (int tag : {2, 3, 21}) panelChild(tag)->setVisible(false);
            const support::PixelBox around = line.grown(margin);
            const std::vector<Color4B> art = ink.grab(around);
            EXPECT_EQ(std::count_if(art.begin(), art.end(), captionYellow), 0)
                << "caption pixels around the bonus line " << around;
            EXPECT_EQ(std::count_if(art.begin(), art.end(), wellRim), 0)
                << "the well's rim around the bonus line " << around;
            for (int tag : {2, 3}) panelChild(tag)->setVisible(true);
            popup()->exit();
        }
    }
}

// Six digits at size 55 stand inside their wells: no rim crosses the digits' row, and the rim
// closes the well a little beyond them on both sides.
TEST_F(ResultsTest, score_wells_hold_six_digits) {
    FrameRestored restored;
    for (const Shape& shape : kShapes) {
        for (int won : {0, 1}) {
            SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + (won ? " won" : " lost"));
            frameOf(shape);
            newHost();
            if (won) chooseLevel(1, 2);
            else LevelSelect::getInstance()->setMode(2);
            finish(80, 0, won);
            wait(3.0f);
            support::FrameInk ink;
            for (int tag : {2, 3}) {
                Label* label = static_cast<Label*>(panelChild(tag));
                label->setString("999999");
                const support::PixelBox digits = ink.inkOf(label);
                const int y = (digits.top + digits.bottom) / 2;
                const int reach = int(std::lround(40 * support::pixelsPerPoint(label)));
                for (int t : {2, 3}) panelChild(t)->setVisible(false);
                std::vector<Color4B> row = ink.grab({digits.left - reach, y, digits.right + reach, y + 1});
                for (int t : {2, 3}) panelChild(t)->setVisible(true);
                const int before = reach, after = int(row.size()) - reach;  // the digits' span in row
                int rimLeft = -1, rimRight = -1, inside = 0;
                for (int i = 0; i < int(row.size()); ++i) {
                    if (!wellRim(row[i])) continue;
                    if (i < before) rimLeft = i;
                    else if (i >= after && rimRight < 0) rimRight = i;
                    else if (i >= before && i < after) ++inside;
                }
                EXPECT_EQ(inside, 0) << "tag " << tag << ": the rim crosses the digits " << digits;
                EXPECT_GE(rimLeft, 0) << "tag " << tag << ": no well left of the digits " << digits;
                EXPECT_GE(rimRight, 0) << "tag " << tag << ": no well right of the digits " << digits;
            }
            popup()->exit();
        }
    }
}

}  // namespace
