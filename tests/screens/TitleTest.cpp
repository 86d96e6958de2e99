// The title and mode select screens: the ways between them, the back key and the popup guards.
#include "support/ScreensFixture.h"

#include "play/GamePlayLayer.h"
#include "progress/LevelSelect.h"
#include "screens/ExitLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "screens/RateLayer.h"
#include "screens/SelectModeLayer.h"

using namespace stage;

namespace {

const Vec2 kPlay(360, 870), kAdventure(360, 755), kLeaderboard(360, 640), kOptions(360, 525);
const Vec2 kRate(80, 220), kMore(550, 220);

}  // namespace

class TitleTest : public ScreensTest {
protected:
    // On the title with its big buttons in place.
    NewGameLayer* title() {
        launch();
        wait(2);
        NewGameScene* scene = running<NewGameScene>();
        return scene ? scene->getLayer() : nullptr;
    }
};

TEST_F(TitleTest, launch_runs_the_title_with_buttons_in_place) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(Director::getInstance()->getWinSize(), Size(720, 1280));
    EXPECT_EQ(countAudio("music-stop"), 1);        // set-up stops all sound first
    for (int tag : {NewGameLayer::kTagPlay, NewGameLayer::kTagAdventure, NewGameLayer::kTagLeaderboard,
                    NewGameLayer::kTagOptions})
        EXPECT_NEAR(layer->getChildByTag(tag)->getPositionX(), 360, 0.5f) << "tag " << tag;
    EXPECT_EQ(countAudio("effect", "sfx/Move.ogg"), 1);
    EXPECT_EQ(countAudio("effect", "sfx/TitleSFX.ogg"), 1);
    EXPECT_EQ(countAudio("music", "sfx/TitleTheme.mp3"), 0);
    wait(1.6f);
    EXPECT_EQ(countAudio("music", "sfx/TitleTheme.mp3"), 1);   // 3.5 s after set-up
}

TEST_F(TitleTest, play_leads_to_mode_select_and_classic_starts_a_game) {
    ASSERT_NE(title(), nullptr);
    wait(2);                                       // the title theme has started
    tap(kPlay);
    EXPECT_EQ(clicks(), 1);
    wait(1);
    SelectModeScene* select = running<SelectModeScene>();
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(AudioEngine::getInstance()->isBackgroundMusicPlaying());   // the theme goes on
    wait(1.3f);
    Node* classic = select->getLayer()->getChildByTag(SelectModeLayer::kTagClassic);
    EXPECT_NEAR(classic->getPositionX(), 220, 0.5f);
    EXPECT_NEAR(classic->getPositionY(), 765, 0.5f);
    tapMenu(classic);
    frames(1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    LevelSelect* state = LevelSelect::getInstance();
    EXPECT_EQ(state->m_mode, 1);
    EXPECT_TRUE(state->m_speedUp);
    EXPECT_FALSE(state->m_risingRows);
    EXPECT_FALSE(state->m_scoreToTime);
    EXPECT_EQ(clicks(), 2);
}

TEST_F(TitleTest, challenge_sets_all_three_flags) {
    ASSERT_NE(title(), nullptr);
    tap(kPlay);
    wait(2.5f);
    SelectModeScene* select = running<SelectModeScene>();
    ASSERT_NE(select, nullptr);
    Node* challenge = select->getLayer()->getChildByTag(SelectModeLayer::kTagChallenge);
    EXPECT_NEAR(challenge->getPositionX(), 430, 0.5f);
    EXPECT_NEAR(challenge->getPositionY(), 295, 0.5f);
    tapMenu(challenge);
    frames(1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    LevelSelect* state = LevelSelect::getInstance();
    EXPECT_EQ(state->m_mode, 2);
    EXPECT_TRUE(state->m_speedUp && state->m_risingRows && state->m_scoreToTime);
}

// The back button and the back key of the mode select screen both fade back to the title.
TEST_F(TitleTest, mode_select_goes_back_by_button_and_by_key) {
    ASSERT_NE(title(), nullptr);
    for (bool byKey : {false, true}) {
        tap(kPlay);
        wait(2.5f);
        ASSERT_NE(running<SelectModeScene>(), nullptr);
        const int clicksBefore = clicks(), stopsBefore = countAudio("music-stop");
        if (byKey)
            back();
        else
            tap(Vec2(100, 210));
        EXPECT_EQ(clicks(), clicksBefore + 1);
        // The exit motion stops the music, and so does the new title's set-up.
        EXPECT_EQ(countAudio("music-stop"), stopsBefore + 2);
        frames(1);
        EXPECT_EQ(running<NewGameScene>(), nullptr) << "a fade, not a cut";
        wait(1);
        EXPECT_NE(running<NewGameScene>(), nullptr);
        wait(2);
    }
}

TEST_F(TitleTest, back_key_opens_the_exit_popup_and_closes_it_again) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    ExitLayer* exitPopup = ExitLayer::getInstance();
    back();
    EXPECT_EQ(exitPopup->getParent(), layer);
    EXPECT_EQ(exitPopup->getZOrder(), 10);
    wait(1);
    EXPECT_NEAR(exitPopup->m_panel->getPositionX(), 0, 0.5f);
    const int moves = countAudio("effect", "sfx/Move.ogg");
    back();
    frames(1);
    EXPECT_EQ(countAudio("effect", "sfx/Move.ogg"), moves + 2);   // dim and panel, at once
    wait(0.25f);
    EXPECT_EQ(exitPopup->getParent(), nullptr);
    // The close cut the slide short past the right edge; the next opening starts there.
    const float stoppedAt = exitPopup->m_panel->getPositionX();
    EXPECT_GT(stoppedAt, 1000);
    back();
    EXPECT_EQ(exitPopup->getParent(), layer);
    EXPECT_FLOAT_EQ(exitPopup->m_panel->getPositionX(), stoppedAt);
}

// The back key closes the first open popup: options (saving them), then rate, then exit.
TEST_F(TitleTest, back_key_closes_options_then_rate_first) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    struct Case { Vec2 button; Layer* popup; };
    const Case cases[] = {{kOptions, OptionLayer::getInstance()}, {kRate, RateLayer::getInstance()}};
    for (const Case& c : cases) {
        tap(c.button);
        ASSERT_EQ(c.popup->getParent(), layer);
        wait(1);
        back();
        wait(0.3f);
        EXPECT_EQ(c.popup->getParent(), nullptr);
        EXPECT_EQ(ExitLayer::getInstance()->getParent(), nullptr) << "no exit popup while another closes";
    }
}

// With the exit popup open, every title button is silent and inert.
TEST_F(TitleTest, exit_popup_silences_every_title_button) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    back();
    wait(1);
    const int before = effects();
    for (Vec2 button : {kPlay, kAdventure, kLeaderboard, kOptions, kRate, kMore}) tap(button);
    wait(1);
    EXPECT_EQ(effects(), before);
    EXPECT_EQ(running<NewGameScene>()->getLayer(), layer);
    EXPECT_EQ(OptionLayer::getInstance()->getParent(), nullptr);
    EXPECT_EQ(RateLayer::getInstance()->getParent(), nullptr);
    EXPECT_EQ(ExitLayer::getInstance()->getParent(), layer);
    EXPECT_NEAR(layer->getChildByTag(NewGameLayer::kTagPlay)->getPositionX(), 360, 0.5f) << "no exit motion";
}

// Under the options popup only the options button answers, with a click and nothing else.
// The title's sounds read the switches without building the options popup; its board is built
// when it first opens, showing the switches as they are then.
TEST_F(TitleTest, the_options_board_is_built_when_it_first_opens) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(countAudio("effect", "sfx/TitleSFX.ogg"), 1);
    OptionLayer* options = OptionLayer::getInstance();
    EXPECT_EQ(options->getChildByTag(OptionLayer::kTagBoard), nullptr) << "built before it was shown";
    options->m_sfx = false;
    tap(kOptions);
    ASSERT_TRUE(options->isOpen());
    Node* board = options->getChildByTag(OptionLayer::kTagBoard);
    ASSERT_NE(board, nullptr);
    const bool switches[5] = {options->m_music, false, options->m_gesture, options->m_rotate, options->m_forecast};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(board->getChildByTag(OptionLayer::kTagTickFirst + row)->isVisible(), switches[row]) << "row " << row;
    options->m_sfx = true;
}

TEST_F(TitleTest, options_popup_guards_the_other_buttons) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tap(kOptions);
    EXPECT_EQ(clicks(), 1);
    wait(0.5f);
    OptionLayer* options = OptionLayer::getInstance();
    ASSERT_EQ(options->getParent(), layer);
    // The board covers the big buttons, so their handlers are called as a touch would.
    layer->playButtonCallBack(nullptr);
    layer->adventureButtonCallBack(nullptr);
    layer->leaderBoardCallBack(nullptr);
    layer->rateButtonCallBack(nullptr);
    layer->moreButtonCallBack(nullptr);
    EXPECT_EQ(clicks(), 1);
    layer->optionButtonCallBack(nullptr);
    EXPECT_EQ(clicks(), 2);
    wait(1);
    EXPECT_EQ(running<NewGameScene>()->getLayer(), layer);
    EXPECT_EQ(options->getParent(), layer);
    EXPECT_EQ(RateLayer::getInstance()->getParent(), nullptr);
}

// The rate popup: yes keeps it open (no host here, so nothing else happens); no closes it.
TEST_F(TitleTest, rate_popup_opens_and_closes) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tap(kRate);
    RateLayer* rate = RateLayer::getInstance();
    ASSERT_EQ(rate->getParent(), layer);
    wait(1);
    const int before = effects();
    tap(Vec2(500, 490));
    tap(Vec2(500, 490));
    EXPECT_EQ(effects(), before) << "yes plays no sound";
    EXPECT_EQ(rate->getParent(), layer);
    tap(Vec2(220, 490));
    EXPECT_EQ(clicks(), 2);
    wait(0.3f);
    EXPECT_EQ(rate->getParent(), nullptr);
    tap(kLeaderboard);                              // no host: a no-op, the title stays
    tap(kMore);
    wait(0.5f);
    EXPECT_EQ(running<NewGameScene>()->getLayer(), layer);
}

// A popup open when its screen is destroyed is detached and can open on the next title.
TEST_F(TitleTest, popup_left_open_is_detached_with_its_screen) {
    ASSERT_NE(title(), nullptr);
    tap(kOptions);
    wait(0.5f);
    Director::getInstance()->replaceScene(NewGameScene::create());
    frames(2);
    EXPECT_EQ(OptionLayer::getInstance()->getParent(), nullptr);
    wait(2);
    tap(kOptions);
    EXPECT_EQ(OptionLayer::getInstance()->getParent(), running<NewGameScene>()->getLayer());
}
