// Playing replays back: games with gestures, pauses, option changes, a lost focus and a
// restarted frame loop replay to their end, also on another shape of screen; a replay that
// does not hold is told apart; while one plays, the player's input does not reach the game
// and nothing is saved.
#include <gtest/gtest.h>

#include <string>

#include "desktop/AutoPlayer.h"
#include "platform/stage.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/MenuLayer.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "replay/Player.h"
#include "replay/ReplayFixture.h"
#include "replay/Verifier.h"
#include "screens/AppEntry.h"
#include "screens/OptionLayer.h"
#include "services/Utils.h"

using namespace stage;

namespace {

constexpr float kFrame = 1.0f / 60;

class ReplayPlayback : public support::ReplayTest {
protected:
    GamePlayLayer* start(const char* mode, int width, int height, long seed = 5) {
        FileOperation* store = FileOperation::getInstance();
        store->saveBool("sd_vantreolite_data_help_firstshow", false);
        setSeedOverride(seed);
        setStartMode(mode);
        appInit(width, height);
        frames(290);                               // past the countdown
        return GamePlayLayer::gamePlayLayer;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(kFrame);
    }
    // A finger at a point of the play layer, through the GL view as the host hands it over.
    void touch(int phase, Vec2 layerPoint, intptr_t id = 7) {
        GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
        GLView* view = Director::getInstance()->getOpenGLView();
        const Vec2 px = view->designToFrame(layer->nodeToWorldTransform().apply(layerPoint));
        intptr_t ids[1] = {id};
        float xs[1] = {px.x}, ys[1] = {px.y};
        if (phase == 0) view->handleTouchesBegin(1, ids, xs, ys);
        else if (phase == 1) view->handleTouchesMove(1, ids, xs, ys);
        else view->handleTouchesEnd(1, ids, xs, ys);
    }
    void tapButton(GamePlayLayer::Button b) {
        const Vec2 p = GamePlayLayer::gamePlayLayer->m_controlButtons[b]->getPosition();
        touch(0, p);
        frames(1);
        touch(2, p);
        frames(8);
    }
    // Drags across the well and swipes down: the gestures measure in canvas points.
    void gestures() {
        const Vec2 from(300, 700);
        touch(0, from);
        for (int i = 1; i <= 6; ++i) {
            touch(1, from + Vec2(18.0f * i, 3.0f * i));
            frames(1);
        }
        touch(2, from + Vec2(108, 18));
        frames(20);
        touch(0, from);
        for (int i = 1; i <= 4; ++i) {
            touch(1, from + Vec2(0, -25.0f * i));
            frames(1);
        }
        touch(2, from + Vec2(0, -100));
        frames(30);
        touch(0, from);                            // a tap turns the piece
        frames(2);
        touch(2, from);
        frames(10);
    }
    // Ends a game being recorded: drops piece after piece until the well overflows.
    void playToTheEnd() {
        for (int i = 0; i < 400 && !GamePlayLayer::gamePlayLayer->m_resultShown; ++i)
            tapButton(GamePlayLayer::kButtonDrop);
        ASSERT_TRUE(GamePlayLayer::gamePlayLayer->m_resultShown);
        ASSERT_TRUE(awaitFinished());
    }
};

}  // namespace

TEST_F(ReplayPlayback, gestures_pauses_options_and_a_lost_focus_replay_to_the_end) {
    GamePlayLayer* layer = start("classic", 1080, 1920);
    gestures();
    tapButton(GamePlayLayer::kButtonLeft);
    layer->pauseButtonCallBack(layer);             // the pause button
    frames(30);
    OptionLayer::getInstance()->m_gesture = false; // the options popup of the pause menu
    OptionLayer::getInstance()->m_rotate = false;
    frames(5);
    MenuLayer::getInstance()->continueButtonCallBack(layer);
    frames(60);
    gestures();                                    // now taps do nothing, drags nothing
    tapButton(GamePlayLayer::kButtonRotateLeft);
    EXPECT_TRUE(layer->pauseForFocusLoss());       // the window lost the focus
    Director::getInstance()->stopAnimation();      // and went to the background
    frames(10);
    Director::getInstance()->startAnimation();
    frames(10);
    layer->keyBackClicked();                       // the back key closes the pause menu
    frames(60);
    layer->keyPressed(Key::Right);
    frames(40);
    layer->keyReleased(Key::Right);
    playToTheEnd();

    const replay::Replay& r = m_finished.front();
    EXPECT_EQ(r.end, replay::End::Over);
    EXPECT_EQ(r.layoutWidth, 1080);
    bool still = false, options = false, focus = false;
    for (const replay::Input& in : r.inputs) {
        still |= in.kind == replay::InputKind::StillFrame;
        options |= in.kind == replay::InputKind::Options;
        focus |= in.kind == replay::InputKind::FocusLost;
    }
    EXPECT_TRUE(still && options && focus);
    const replay::Verdict v = replay::verify(r);
    EXPECT_TRUE(v.ok) << replay::describe(r, v);
}

// Recorded at 4:3, where the play layer is scaled down, and watched at 9:16 and at 9:20: the
// touches are in the layer's own space and the gestures measure by the recorded scale.
TEST_F(ReplayPlayback, a_game_plays_the_same_on_another_shape_of_screen) {
    start("challenge", 1536, 2048, 11);
    EXPECT_LT(GamePlayLayer::gamePlayLayer->getScaleX(), 1);
    gestures();
    gestures();
    playToTheEnd();
    const replay::Replay r = m_finished.front();

    for (auto [w, h] : {std::pair{720, 1280}, std::pair{1080, 2400}}) {
        GLView::getInstance()->setFrameSize(float(w), float(h));
        std::string why;
        GamePlayScene* scene = replay::startPlayback(r, true, why);
        ASSERT_NE(scene, nullptr) << why;
        Director::getInstance()->replaceScene(scene);
        for (uint32_t f = 0; f < r.frames + 5 && !replay::playbackState().ended; ++f) frames(1);
        const replay::PlaybackState st = replay::playbackState();
        replay::stopPlayback();
        EXPECT_EQ(st.end, replay::End::Over) << w << "x" << h;
        EXPECT_EQ(st.frame, r.frames) << w << "x" << h;
        EXPECT_EQ(st.score, r.score) << w << "x" << h;
        EXPECT_EQ(st.digest, r.boardDigest) << w << "x" << h;
    }
}

TEST_F(ReplayPlayback, a_game_left_from_the_pause_menu_replays_to_where_it_was_left) {
    GamePlayLayer* layer = start("adventure:2:4", 720, 1280);
    for (int i = 0; i < 5; ++i) tapButton(GamePlayLayer::kButtonDrop);
    layer->pauseButtonCallBack(layer);
    frames(20);
    MenuLayer::getInstance()->mainButtonCalBack(layer);
    ASSERT_TRUE(awaitFinished(10));
    const replay::Replay& r = m_finished.front();
    EXPECT_EQ(r.end, replay::End::Left);
    const replay::Verdict v = replay::verify(r);
    EXPECT_TRUE(v.ok) << replay::describe(r, v);
    EXPECT_EQ(v.end, replay::End::Left);
}

TEST_F(ReplayPlayback, a_replay_that_does_not_hold_says_where) {
    start("classic", 720, 1280);
    gestures();
    playToTheEnd();
    const replay::Replay good = m_finished.front();
    struct Case {
        const char* name;
        void (*spoil)(replay::Replay&);
        const char* why;
    };
    const Case cases[] = {
        {"a higher score", [](replay::Replay& r) { r.score += 10; }, "recorded " },
        {"a later end", [](replay::Replay& r) { r.frames += 100; }, "ended at frame"},
        {"an earlier end",
         [](replay::Replay& r) {
             r.frames -= 100;
             while (!r.inputs.empty() && r.inputs.back().frame > r.frames) r.inputs.pop_back();
         },
         "did not end by frame"},
        {"another seed", [](replay::Replay& r) { r.seed += 1; }, ""},
        {"another well", [](replay::Replay& r) { r.boardDigest ^= 1; }, "the well differs"},
        {"another version", [](replay::Replay& r) { r.rulesVersion = replay::kRulesVersion + 1; }, "rules version"},
    };
    for (const Case& c : cases) {
        replay::Replay r = good;
        c.spoil(r);
        const replay::Verdict v = replay::verify(r);
        EXPECT_FALSE(v.ok) << c.name;
        EXPECT_NE(v.why.find(c.why), std::string::npos) << c.name << ": " << v.why;
        EXPECT_NE(replay::describe(r, v).find(" failed: "), std::string::npos);
    }
    EXPECT_TRUE(replay::verify(good).ok);
}

// While a replay plays the player's touches, keys and the host's calls do not reach the game,
// and what the game saves (a new best, the first-game flag) stays in memory.
TEST_F(ReplayPlayback, watching_takes_no_input_and_saves_nothing) {
    setSeedOverride(1);
    setStartMode("adventure:1:1");
    ASSERT_TRUE(desktop::autoplayGame(720, 1280, 400).won);
    ASSERT_TRUE(awaitFinished());
    const replay::Replay r = m_finished.front();
    ASSERT_GT(r.score, 1);
    LevelSelect* level = LevelSelect::getInstance();
    FileOperation::getInstance()->saveInteger(level->highScoreKey().c_str(), 1);

    std::string why;
    GamePlayScene* scene = replay::startPlayback(r, true, why);
    ASSERT_NE(scene, nullptr) << why;
    Director::getInstance()->replaceScene(scene);
    frames(300);
    GamePlayLayer* layer = GamePlayLayer::gamePlayLayer;
    ASSERT_EQ(layer, scene->getLayer());
    EXPECT_FALSE(layer->pauseForFocusLoss());
    layer->pauseButtonCallBack(layer);
    layer->keyBackClicked();
    EXPECT_FALSE(layer->m_paused);
    touch(0, layer->m_controlButtons[GamePlayLayer::kButtonDrop]->getPosition());
    frames(1);
    EXPECT_FALSE(layer->m_fastDrop);
    for (uint32_t f = 0; f < r.frames + 5 && !replay::playbackState().ended; ++f) frames(1);
    frames(120);                                   // the results popup saves what it saves
    EXPECT_EQ(replay::playbackState().score, r.score);
    EXPECT_TRUE(replay::playbackState().won);
    replay::stopPlayback();
    EXPECT_TRUE(replay::playbackState().ended);
    EXPECT_EQ(level->getHighScore(0), 1);
    EXPECT_EQ(m_finished.size(), 1u);              // and the watched game is not recorded
}
