// The results popup: count-up, stars, the bonus line, the recorded progress and its buttons.
#include <string>

#include "play/GamePlayLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "support/ScreensFixture.h"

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

}  // namespace
