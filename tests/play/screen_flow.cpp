// The play screen's clock-work: the start countdown, the speed steps, the clock, the first-game
// help and the back key in every state.
#include "screen_fixture.h"

#include <algorithm>

#include "play/MenuLayer.h"
#include "play/TutLayer.h"
#include "progress/GameOverLayer.h"
#include "screens/NewGameLayer.h"

using namespace stage;

TEST_F(PlayScreenTest, countdown_sounds_ready_and_go_and_starts_play_at_4_65_s) {
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    Node* ready = play->getChildByTag(GamePlayLayer::kTagReady);
    Node* go = play->getChildByTag(GamePlayLayer::kTagGo);
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(ready->getOpacity(), 0);
    EXPECT_EQ(go->getOpacity(), 0);
    EXPECT_EQ(ready->getPosition(), Vec2(360, 640));
    EXPECT_EQ(go->getPosition(), Vec2(360, 800));

    // A press on the left button during the countdown does nothing.
    wait(2.0f);
    down(Vec2(100, 90));
    frames(1);
    up(Vec2(100, 90));
    EXPECT_FALSE(play->m_leftHeld);

    wait(2.5f);                                    // 4.52 s: still counting down
    EXPECT_FALSE(play->m_started);
    EXPECT_EQ(play->m_board->m_piece, nullptr);
    EXPECT_EQ(countAudio("music", "sfx/GamePlayTheme.mp3"), 0);
    EXPECT_EQ(ready->getOpacity(), 0) << "Ready has faded out again";
    EXPECT_NEAR(ready->getPositionY(), 800, 0.01f);

    wait(0.2f);                                    // 4.72 s
    EXPECT_TRUE(play->m_started);
    EXPECT_NE(play->m_board->m_piece, nullptr);
    EXPECT_EQ(countAudio("music", "sfx/GamePlayTheme.mp3"), 1);
    EXPECT_NEAR(go->getPositionY(), 980, 0.01f);
    EXPECT_EQ(go->getOpacity(), 0);

    const float tolerance = 2 * kFrame;
    EXPECT_NEAR(firstAudio("effect", "sfx/Ready.ogg") - m_sceneStart, 2.5f, tolerance);
    EXPECT_NEAR(firstAudio("effect", "sfx/Go.ogg") - m_sceneStart, 3.55f, tolerance);
    EXPECT_NEAR(firstAudio("music", "sfx/GamePlayTheme.mp3") - m_sceneStart, 4.65f, tolerance);
    for (Sprite* guide : play->m_guideSprites) EXPECT_TRUE(guide->isVisible());
}

TEST_F(PlayScreenTest, mission_board_slides_in_during_the_countdown_and_out_again) {
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    Node* board = play->getChildByTag(GamePlayLayer::kTagMissionBoard);
    ASSERT_NE(board, nullptr);
    Label* text = labelByTag(board, GamePlayLayer::kTagMissionText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Try to earn a highscore");
    EXPECT_EQ(countAudio("effect", "sfx/Move.ogg"), 1);
    wait(1.5f);
    EXPECT_NEAR(board->getPositionX(), 360, 0.5f);
    wait(2.5f);
    EXPECT_NEAR(board->getPositionX(), -720, 0.5f);
}

// Speed steps every 35 s of play from 0.8 s: interval and label after 0, 1, 6, 7, 17 and 18
// steps (the game may end meanwhile: the speed step does not stop with it).
TEST_F(PlayScreenTest, speed_steps_follow_the_table) {
    GamePlayLayer* play = playing(classic);
    ASSERT_NE(play, nullptr);
    struct Case { int steps; float interval; const char* label; };
    const Case cases[] = {
        {0, 0.8f, "Speed: 1"},  {1, 0.7f, "Speed: 2"},   {6, 0.2f, "Speed: 7"},
        {7, 0.19f, "Speed: 8"}, {17, 0.09f, "Speed: 18"}, {18, 0.08f, "Speed: 19"},
    };
    Label* label = labelByTag(play, GamePlayLayer::kTagSpeedLabel);
    ASSERT_NE(label, nullptr);
    int done = 0;
    for (const Case& c : cases) {
        // Half-way between two steps.
        while (done < c.steps) {
            wait(35);
            ++done;
        }
        if (c.steps == 0) wait(17.5f);
        EXPECT_NEAR(play->m_gravityInterval, c.interval, 1e-4f) << c.steps << " steps";
        EXPECT_EQ(label->getString(), c.label) << c.steps << " steps";
    }
    EXPECT_EQ(play->m_gravityInterval, 0.08f);
    wait(70);
    EXPECT_EQ(play->m_gravityInterval, 0.08f) << "no lower than 0.08 s";
    EXPECT_EQ(label->getString(), "Speed: 19");
}

TEST_F(PlayScreenTest, sixth_speed_step_leaves_a_float_just_below_0_2_and_the_badge_stops_at_0_08) {
    GamePlayLayer* play = playing(classic);
    ASSERT_NE(play, nullptr);
    Node* badge = play->getChildByTag(GamePlayLayer::kTagSpeedBadge);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getScale(), 0);
    wait(35.5f);                                   // first step plus 0.5 s: badge up
    EXPECT_NEAR(badge->getScale(), 1, 1e-4f);
    wait(1.5f);
    EXPECT_NEAR(badge->getScale(), 0, 1e-4f);
    wait(190.4f);                                  // half-way after the sixth step
    EXPECT_LT(double(play->m_gravityInterval), 0.2) << "six steps of 0.1 from 0.8 in floats";
    EXPECT_GT(play->m_gravityInterval, 0.19f);
    wait(385);                                     // half-way after the 17th step: 0.09
    EXPECT_NEAR(play->m_gravityInterval, 0.09f, 1e-4f);
    wait(18.4f);                                   // 0.6 to 0.9 s after the 18th step
    EXPECT_EQ(play->m_gravityInterval, 0.08f);
    EXPECT_EQ(badge->getScale(), 0) << "the step that reaches 0.08 shows no badge";
    EXPECT_EQ(play->m_newRowPeriod, 11);
    EXPECT_EQ(play->m_timeFull, 15);
}

TEST_F(PlayScreenTest, clock_of_challenge_starts_at_20_and_turns_red_in_the_last_five_seconds) {
    GamePlayLayer* play = newGame(challenge);
    ASSERT_NE(play, nullptr);
    Label* clock = labelByTag(play, GamePlayLayer::kTagClockText);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getString(), "00:20");
    EXPECT_NE(play->getChildByTag(GamePlayLayer::kTagTimeCover), nullptr);
    EXPECT_FALSE(play->getChildByTag(GamePlayLayer::kTagTimeMarker)->isVisible());
    wait(4.7f);
    EXPECT_EQ(play->getChildByTag(GamePlayLayer::kTagTimeCover), nullptr) << "removed as play starts";
    EXPECT_TRUE(play->getChildByTag(GamePlayLayer::kTagTimeMarker)->isVisible());
    EXPECT_TRUE(play->getChildByTag(GamePlayLayer::kTagTimeMarkerGlow)->isVisible());

    wait(9.5f);                                    // about 10.5 s left
    EXPECT_EQ(clock->getString(), "00:10");
    EXPECT_EQ(clock->getColor(), Color3B(255, 255, 255));
    EXPECT_NEAR(play->m_timeBar->getScaleX(), 137 * play->m_timeLeft / 20, 1e-3f);
    EXPECT_NEAR(play->getChildByTag(GamePlayLayer::kTagTimeMarker)->getPositionX(),
                play->m_timeBar->getScaleX() + 528, 1e-3f);
    wait(6.5f);                                    // about 4 s left
    EXPECT_EQ(clock->getString(), "00:03");
    EXPECT_EQ(clock->getColor(), Color3B(255, 0, 0));
    EXPECT_GE(countAudio("effect", "sfx/time_beep.ogg"), 1);
    EXPECT_GE(countAudio("effect", "sfx/time_tick.ogg"), 10);
}

// A level clock of 66 s shows 01:06 before play and 01:05 with 65.9 s left.
TEST_F(PlayScreenTest, clock_text_shows_minutes_and_seconds) {
    GamePlayLayer* play = newGame([](LevelSelect* s) { adventure(s, 2, 300, 66, 0, 0); });
    ASSERT_NE(play, nullptr);
    Label* clock = labelByTag(play, GamePlayLayer::kTagClockText);
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->getString(), "01:06");
    EXPECT_EQ(play->m_timeFull, 66);
    while (!play->m_started) frames(1);
    while (play->m_timeLeft > 65.9f) frames(1);
    EXPECT_EQ(clock->getString(), "01:05");
}

TEST_F(PlayScreenTest, marker_glow_bounces_between_410_and_430) {
    GamePlayLayer* play = playing(challenge);
    ASSERT_NE(play, nullptr);
    Node* glow = play->getChildByTag(GamePlayLayer::kTagTimeMarkerGlow);
    float low = 1000, high = -1000;
    for (int i = 0; i < 300; ++i) {
        frames(1);
        low = std::min(low, glow->getPositionY());
        high = std::max(high, glow->getPositionY());
    }
    EXPECT_GT(high, 430);
    EXPECT_LT(high, 431);
    EXPECT_LT(low, 410);
    EXPECT_GT(low, 409);
}

TEST_F(PlayScreenTest, first_game_opens_the_help_and_the_next_does_not) {
    GamePlayLayer* play = newGame(classic, true);
    ASSERT_NE(play, nullptr);
    wait(4.7f);
    TutLayer* help = TutLayer::getInstance();
    EXPECT_EQ(help->getParent(), play);
    EXPECT_TRUE(play->m_helpShown);
    EXPECT_TRUE(play->m_paused);
    EXPECT_FALSE(FileOperation::getInstance()->loadBool(kHelpKey));
    const float timeLeft = play->m_board->m_fallTimer;
    wait(1);
    EXPECT_EQ(play->m_board->m_fallTimer, timeLeft) << "paused behind the help";

    back();                                        // closes the help
    EXPECT_EQ(help->getParent(), nullptr);
    EXPECT_FALSE(play->m_paused);
    EXPECT_FALSE(play->m_helpShown);

    // The next game.
    GamePlayScene* next = GamePlayScene::create();
    ASSERT_NE(next, nullptr);
    Director::getInstance()->replaceScene(next);
    wait(5);
    EXPECT_TRUE(next->getLayer()->m_started);
    EXPECT_EQ(help->getParent(), nullptr);
    EXPECT_FALSE(next->getLayer()->m_paused);
}

// Its pictures are read in the frames from "Go" on (1.15 s before it opens), not before: the
// pictures not drawn for two seconds would be let go again. The next game reads nothing ahead.
TEST_F(PlayScreenTest, first_game_reads_the_help_ahead_from_go) {
    GamePlayLayer* play = newGame(classic, true);
    ASSERT_NE(play, nullptr);
    Director* director = Director::getInstance();
    wait(3.45f);
    EXPECT_EQ(director->getReadAheadTree(), nullptr);
    wait(0.1f);
    EXPECT_EQ(director->getReadAheadTree(), TutLayer::getInstance());
    wait(1.2f);
    EXPECT_EQ(TutLayer::getInstance()->getParent(), play);
    back();
    director->readAhead(nullptr);
    GamePlayScene* next = GamePlayScene::create();
    ASSERT_NE(next, nullptr);
    director->replaceScene(next);
    wait(5);
    EXPECT_TRUE(next->getLayer()->m_started);
    EXPECT_EQ(director->getReadAheadTree(), nullptr);
}

TEST_F(PlayScreenTest, help_button_pauses_and_close_resumes) {
    GamePlayLayer* play = playing(classic);
    ASSERT_NE(play, nullptr);
    Node* helpButton = nullptr;
    for (Node* child : play->getChildren())
        if (dynamic_cast<Menu*>(child) && child->getPosition() == Vec2(310, 1120)) helpButton = child;
    ASSERT_NE(helpButton, nullptr);
    tap(onScreen(play, helpButton->getPosition()));
    EXPECT_TRUE(play->m_helpShown);
    EXPECT_TRUE(play->m_paused);
    EXPECT_EQ(TutLayer::getInstance()->getParent(), play);
    // The pause button does nothing while the help is open.
    play->pauseButtonCallBack(nullptr);
    EXPECT_FALSE(play->m_pauseMenuShown);
    TutLayer::getInstance()->closeButtonCallBack(nullptr);
    EXPECT_FALSE(play->m_paused);
}

TEST_F(PlayScreenTest, back_key_in_every_state) {
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    MenuLayer* menu = MenuLayer::getInstance();

    // Countdown: nothing.
    wait(1);
    back();
    frames(1);
    EXPECT_FALSE(play->m_paused);
    EXPECT_EQ(menu->getParent(), nullptr);

    // Play: the pause menu.
    wait(4);
    ASSERT_TRUE(play->m_started);
    back();
    EXPECT_TRUE(play->m_paused);
    EXPECT_TRUE(play->m_pauseMenuShown);
    EXPECT_EQ(menu->getParent(), play);
    wait(1.1f);

    // Pause menu open: continue, the game runs again 0.6 s later.
    back();
    wait(0.7f);
    EXPECT_FALSE(play->m_paused);
    EXPECT_EQ(menu->getParent(), nullptr);

    // Help open: closes it.
    play->helpButtonCallBack(nullptr);
    ASSERT_TRUE(play->m_helpShown);
    back();
    EXPECT_FALSE(play->m_helpShown);
    EXPECT_FALSE(play->m_paused);

    // Game over: the title, and nothing is left pointing at the old screen.
    play->m_board->m_gameOver = true;
    frames(1);
    EXPECT_TRUE(play->m_resultShown);
    EXPECT_EQ(GameOverLayer::getInstance()->getParent(), play);
    back();
    frames(2);
    EXPECT_NE(running<NewGameScene>(), nullptr);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, nullptr);
    EXPECT_EQ(GameOverLayer::getInstance()->getParent(), nullptr) << "the results popup left with the screen";
    EXPECT_EQ(countAudio("effect", "sfx/BackSound.ogg"), 1);
}

// A replay builds the new layer before the old one goes: the old one must not clear the
// pointer to the new one, and the popups open on the old screen come off it.
TEST_F(PlayScreenTest, replay_keeps_the_pointer_on_the_new_layer) {
    GamePlayLayer* first = playing(classic);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, first);
    first->helpButtonCallBack(nullptr);
    ASSERT_EQ(TutLayer::getInstance()->getParent(), first);

    GamePlayScene* second = GamePlayScene::create();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, second->getLayer());
    Director::getInstance()->replaceScene(second);
    frames(2);
    EXPECT_EQ(GamePlayLayer::gamePlayLayer, second->getLayer());
    EXPECT_EQ(TutLayer::getInstance()->getParent(), nullptr);
    wait(5);
    EXPECT_TRUE(second->getLayer()->m_started);
    second->getLayer()->helpButtonCallBack(nullptr);
    EXPECT_EQ(TutLayer::getInstance()->getParent(), second->getLayer()) << "the help opens on the new screen";
}
