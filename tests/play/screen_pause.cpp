// The pause menu and the help popup over a running game, and the host's natives in every
// state: no game on screen, a game running, its pause menu open.
#include "support/ScreensFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "play/GamePlayLayer.h"
#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/AdventureWorldLayer.h"
#include "progress/FileOperation.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"

using namespace stage;

class PauseTest : public ScreensTest {
protected:
    // A Classic game past its countdown. With firstGame the help popup opens as play starts.
    GamePlayLayer* playing(bool firstGame = false, int w = 720, int h = 1280) {
        if (!firstGame) FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);
        setStartMode("classic");
        launch(w, h);
        wait(5);
        GamePlayScene* scene = running<GamePlayScene>();
        return scene ? scene->getLayer() : nullptr;
    }
    // Opens the pause menu by the back key and lets its buttons arrive.
    MenuLayer* paused(GamePlayLayer* play) {
        back();
        wait(1.1f);
        MenuLayer* menu = MenuLayer::getInstance();
        EXPECT_EQ(menu->getParent(), play);
        EXPECT_TRUE(play->m_paused);
        return menu;
    }
};

TEST_F(PauseTest, pause_menu_slides_in_and_continue_resumes_after_0_6_s) {
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    MenuLayer* menu = paused(play);
    for (int tag : {MenuLayer::kTagContinue, MenuLayer::kTagOptions, MenuLayer::kTagReplay, MenuLayer::kTagMain})
        EXPECT_NEAR(menu->getChildByTag(tag)->getPositionX(), 360, 0.5f) << "tag " << tag;
    EXPECT_EQ(menu->getChildByTag(MenuLayer::kTagDim)->getOpacity(), 100);
    const int before = clicks();
    tapMenu(menu->getChildByTag(MenuLayer::kTagContinue));
    EXPECT_EQ(clicks(), before + 1);
    wait(0.5f);
    EXPECT_TRUE(play->m_paused);
    wait(0.2f);
    EXPECT_FALSE(play->m_paused);
    EXPECT_FALSE(play->m_pauseMenuShown);
    EXPECT_EQ(menu->getParent(), nullptr);
    EXPECT_EQ(clicks(), before + 2) << "once on the press, once as the game resumes";
}

// Options over the pause menu; pressing options again only clicks; main takes the options
// popup along so that the title can open it again.
TEST_F(PauseTest, options_from_the_pause_menu_leave_with_it) {
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    MenuLayer* menu = paused(play);
    OptionLayer* options = OptionLayer::getInstance();
    menu->optionButtonCallBack(nullptr);
    EXPECT_EQ(options->getParent(), menu);
    const int before = clicks();
    menu->optionButtonCallBack(nullptr);
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(options->getParent(), menu);
    menu->mainButtonCalBack(nullptr);
    EXPECT_EQ(options->getParent(), nullptr);
    EXPECT_EQ(menu->getParent(), nullptr);
    frames(1);
    NewGameScene* title = running<NewGameScene>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, nullptr);
    wait(2);
    tap(Vec2(360, 525));
    EXPECT_EQ(options->getParent(), title->getLayer());
}

// With the options open over the pause menu, a tap anywhere on the four buttons below that
// misses the options' own buttons (the band above RESTORE DEFAULTS, the gaps between the rows)
// does nothing: no REPLAY or MAIN MENU the player cannot see. Once the options close, the
// buttons answer again.
TEST_F(PauseTest, pause_buttons_under_the_options_do_not_answer) {
    struct Shape { int w, h; };
    for (const Shape& shape : {Shape{720, 1280}, Shape{768, 1024}, Shape{1080, 2400}}) {
        SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h));
        GamePlayLayer* play = playing(false, shape.w, shape.h);
        ASSERT_NE(play, nullptr);
        MenuLayer* menu = paused(play);
        tapMenu(menu->getChildByTag(MenuLayer::kTagOptions));
        wait(0.3f);
        OptionLayer* options = OptionLayer::getInstance();
        ASSERT_EQ(options->getParent(), menu);

        // Where the options' own buttons take touches, in design points.
        std::vector<Rect> optionButtons;
        std::function<void(Node*)> findItems = [&](Node* node) {
            if (auto* item = dynamic_cast<MenuItem*>(node)) {
                const Size size = item->getContentSize();
                const Vec2 a = item->convertToWorldSpace(Vec2(0, 0));
                const Vec2 b = item->convertToWorldSpace(Vec2(size.width, size.height));
                optionButtons.push_back(
                    Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)));
            }
            for (Node* child : node->getChildren()) findItems(child);
        };
        findItems(options);
        ASSERT_FALSE(optionButtons.empty());

        int tapped = 0;
        for (int tag : {MenuLayer::kTagContinue, MenuLayer::kTagOptions, MenuLayer::kTagReplay, MenuLayer::kTagMain}) {
            Node* button = menu->getChildByTag(tag);
            for (float dx : {-180.0f, -120.0f, -60.0f, 0.0f, 60.0f, 120.0f, 180.0f})
                for (float dy : {-44.0f, -22.0f, 0.0f, 22.0f, 44.0f}) {
                    const Vec2 p = button->convertToWorldSpace(Vec2(dx, dy));
                    const bool onOptionButton = std::any_of(optionButtons.begin(), optionButtons.end(),
                                                            [&](const Rect& r) { return r.containsPoint(p); });
                    if (onOptionButton) continue;
                    const int before = clicks();
                    tap(p);
                    ++tapped;
                    ASSERT_EQ(clicks(), before) << "tag " << tag << " answered at " << p.x << ", " << p.y;
                }
        }
        EXPECT_GT(tapped, 10);
        frames(2);
        EXPECT_EQ(running<GamePlayScene>()->getLayer(), play) << "the game goes on";
        EXPECT_EQ(menu->getParent(), play);
        EXPECT_EQ(options->getParent(), menu);
        EXPECT_TRUE(play->m_paused);

        options->closeButtonCallBack(nullptr);
        wait(0.5f);
        ASSERT_EQ(options->getParent(), nullptr);
        tapMenu(menu->getChildByTag(MenuLayer::kTagMain));
        frames(1);
        EXPECT_NE(running<NewGameScene>(), nullptr) << "MAIN MENU answers once the options are gone";
        appShutdown();
    }
}

TEST_F(PauseTest, first_game_opens_help_and_close_resumes_with_two_clicks) {
    GamePlayLayer* play = playing(true);
    ASSERT_NE(play, nullptr);
    TutLayer* help = TutLayer::getInstance();
    ASSERT_EQ(help->getParent(), play);
    EXPECT_TRUE(play->m_helpShown);
    EXPECT_TRUE(play->m_paused);
    const int before = clicks();
    back();                                        // the play screen's back key closes the help
    EXPECT_EQ(help->getParent(), nullptr);
    EXPECT_FALSE(play->m_helpShown);
    EXPECT_FALSE(play->m_paused);
    EXPECT_EQ(clicks(), before + 2);
}

// ---- the host's natives ---------------------------------------------------------------------

TEST_F(PauseTest, host_scores_by_type) {
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(1);
    state->saveHighScore(1234, 0);
    state->setMode(2);
    state->saveHighScore(567, 0);
    state->setMode(3);
    struct Level { int world, level, score; };
    for (Level l : {Level{1, 1, 100}, Level{1, 5, 250}, Level{2, 3, 40}, Level{3, 2, 999}}) {
        state->m_world = l.world;
        state->m_level = l.level;
        state->saveHighScore(l.score, 0);
    }
    struct Case { int type, score; };
    for (Case c : {Case{1, 1234}, Case{2, 567}, Case{3, 350}, Case{4, 40}, Case{0, 0}, Case{5, 0}, Case{-1, 0},
                   Case{7, 0}})
        EXPECT_EQ(hostGetScore(c.type), c.score) << "type " << c.type;
}

TEST_F(PauseTest, host_replay_with_no_game_leaves_the_title) {
    launch();
    wait(1);
    Scene* title = Director::getInstance()->getRunningScene();
    const int before = clicks();
    hostReplay();
    frames(2);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), title);
    EXPECT_EQ(clicks(), before);
}

// gameOver before any game: a Classic game, set up as the Classic button does.
TEST_F(PauseTest, host_game_over_on_the_title_starts_classic) {
    launch();
    wait(1);
    hostGameOver();
    frames(1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_mode, 1);
    EXPECT_TRUE(LevelSelect::getInstance()->m_speedUp);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, running<GamePlayScene>()->getLayer());
}

// Adventure chosen on the world screen but no level picked yet is no game to repeat either.
TEST_F(PauseTest, host_game_over_with_no_level_picked_starts_classic) {
    launch();
    LevelSelect::getInstance()->setMode(3);
    hostGameOver();
    frames(1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_mode, 1);
}

TEST_F(PauseTest, host_game_over_repeats_the_current_mode) {
    setStartMode("challenge");
    launch();
    GamePlayLayer* first = GamePlayLayer::gamePlayLayer;
    hostGameOver();
    frames(1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    EXPECT_NE(GamePlayLayer::gamePlayLayer, first);
    EXPECT_EQ(LevelSelect::getInstance()->m_mode, 2);
}

// After an Adventure game the world select and the level grid clear the goal; the host's game
// over from there starts the same level with its goal, as its level button would.
TEST_F(PauseTest, host_game_over_after_an_adventure_game_keeps_the_level_goal) {
    struct Case {
        const char* name;
        stage::Scene* (*screen)();
    };
    const Case cases[] = {
        {"level grid", [] { return static_cast<stage::Scene*>(AdventureScene::create()); }},
        {"world select", [] { return static_cast<stage::Scene*>(AdventureWorldScene::create()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setStartMode("adventure:2:7");
        launch();
        LevelSelect* state = LevelSelect::getInstance();
        const LevelSelect goal = *state;
        ASSERT_GT(goal.m_threeStarScore, 0);
        Director::getInstance()->replaceScene(c.screen());
        wait(1);
        ASSERT_EQ(running<GamePlayScene>(), nullptr);
        hostGameOver();
        wait(1);
        ASSERT_NE(running<GamePlayScene>(), nullptr);
        EXPECT_EQ(state->m_mode, 3);
        EXPECT_EQ(state->m_world, 2);
        EXPECT_EQ(state->m_level, 7);
        EXPECT_EQ(state->m_threeStarScore, goal.m_threeStarScore);
        EXPECT_EQ(state->m_timeLimit, goal.m_timeLimit);
        EXPECT_EQ(state->m_blockLimit, goal.m_blockLimit);
        EXPECT_EQ(state->m_yellowLine, goal.m_yellowLine);
        EXPECT_EQ(state->m_missionText, goal.m_missionText);
        EXPECT_EQ(state->m_speedUp, goal.m_speedUp);
        EXPECT_EQ(state->m_risingRows, goal.m_risingRows);
        EXPECT_EQ(state->m_scoreToTime, goal.m_scoreToTime);
        appShutdown();
    }
}

// Replay in the countdown, with no pause menu: the game starts again, nothing is paused.
TEST_F(PauseTest, host_replay_during_play_restarts_without_pausing) {
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    hostReplay();
    EXPECT_EQ(MenuLayer::getInstance()->getParent(), nullptr) << "the running game was not paused";
    frames(1);
    GamePlayScene* scene = running<GamePlayScene>();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(scene->getLayer(), play);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, scene->getLayer());
}

// Replay and gameOver with the pause menu (and the options over it) open: a fresh game whose
// own pause menu works.
TEST_F(PauseTest, host_calls_with_the_pause_menu_open) {
    for (bool gameOver : {false, true}) {
        GamePlayLayer* play = GamePlayLayer::gamePlayLayer;
        if (!play) play = playing();
        ASSERT_NE(play, nullptr);
        MenuLayer* menu = paused(play);
        menu->optionButtonCallBack(nullptr);
        if (gameOver)
            hostGameOver();
        else
            hostReplay();
        frames(1);
        EXPECT_EQ(menu->getParent(), nullptr);
        EXPECT_EQ(OptionLayer::getInstance()->getParent(), nullptr);
        GamePlayScene* scene = running<GamePlayScene>();
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->getLayer(), play);
        wait(5);
        EXPECT_FALSE(scene->getLayer()->m_paused);
        paused(scene->getLayer());
        menu->continueButtonCallBack(nullptr);
        wait(0.7f);
        EXPECT_FALSE(scene->getLayer()->m_paused);
    }
}

TEST_F(PauseTest, host_exit_ends_the_director) {
    launch();
    hostExitGame();
    frames(2);
    EXPECT_TRUE(Director::getInstance()->isEnded());
}

// Options changed over the pause menu are kept however the popup goes, and the next launch
// reads them: the back key (continue), replay, main, and the host's game over.
TEST_F(PauseTest, options_changed_over_the_pause_menu_are_kept_however_it_closes) {
    struct Case {
        const char* name;
        std::function<void(MenuLayer*)> leave;
    };
    const Case cases[] = {
        {"back key", [](MenuLayer*) { back(); }},
        {"replay", [](MenuLayer* menu) { menu->replayButtonCallBack(nullptr); }},
        {"main", [](MenuLayer* menu) { menu->mainButtonCalBack(nullptr); }},
        {"host game over", [](MenuLayer*) { hostGameOver(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileOperation::getInstance()->saveBool("sd_vantreolite_data_option_gesture", true);
        GamePlayLayer* play = playing();
        ASSERT_NE(play, nullptr);
        MenuLayer* menu = paused(play);
        menu->optionButtonCallBack(nullptr);
        wait(0.3f);
        OptionLayer* options = OptionLayer::getInstance();
        ASSERT_EQ(options->getParent(), menu);
        Node* gestureRow = Node::create();
        gestureRow->setTag(3);
        options->musicButtonCallBack(gestureRow);            // gestures off
        ASSERT_FALSE(options->m_gesture);
        c.leave(menu);
        wait(1.5f);
        EXPECT_EQ(options->getParent(), nullptr);

        appShutdown();                                       // the next launch
        EXPECT_FALSE(FileOperation::getInstance()->loadBool("sd_vantreolite_data_option_gesture"));
        EXPECT_FALSE(OptionLayer::getInstance()->m_gesture);
        appShutdown();
    }
}
