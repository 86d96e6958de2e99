// The play screen's controls: buttons, the held-button repeat, drag, swipe and tap gestures,
// and the buttons of a scaled layer.
#include "screen_fixture.h"

#include "screens/OptionLayer.h"

using namespace stage;

namespace {
const Vec2 kLeft(100, 90), kRight(270, 90), kRotate(440, 90), kDown(610, 90), kDrop(610, 250);
const Vec2 kOpenSpace(300, 700);                    // on the well, no button there
}  // namespace

class PlayScreenControlsTest : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        OptionLayer* options = OptionLayer::getInstance();
        options->m_gesture = options->m_rotate = options->m_forecast = true;
    }
    // A game with a fresh piece just spawned, far from the walls.
    GamePlayLayer* freshPiece() {
        GamePlayLayer* play = playing(classic);
        EXPECT_NE(play, nullptr);
        if (play) {
            EXPECT_EQ(pieceColumn(play), 5);
        }
        return play;
    }
};

TEST_F(PlayScreenControlsTest, held_left_moves_at_once_then_every_frame_after_0_3_s) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    const int moves = countAudio("effect", "sfx/BrickMove.ogg");
    down(kLeft);
    EXPECT_EQ(pieceColumn(play), 4) << "one column at once";
    EXPECT_TRUE(play->m_leftHeld);
    EXPECT_EQ(play->m_controlButtons[GamePlayLayer::kButtonLeft]->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(countAudio("effect", "sfx/BrickMove.ogg"), moves + 1);
    frames(17);                                    // 0.283 s held
    EXPECT_EQ(pieceColumn(play), 4);
    frames(1);                                     // 18 frames of 1/60 s add up to just over 0.3
    EXPECT_EQ(pieceColumn(play), 3);
    frames(1);
    EXPECT_EQ(pieceColumn(play), 2) << "then one column a frame";
    up(kLeft);
    EXPECT_FALSE(play->m_leftHeld);
    EXPECT_EQ(play->m_controlButtons[GamePlayLayer::kButtonLeft]->getColor(), Color3B(255, 255, 255));
    const float column = pieceColumn(play);
    frames(30);
    EXPECT_EQ(pieceColumn(play), column);
}

TEST_F(PlayScreenControlsTest, held_right_repeats_too_but_not_while_a_drop_is_pending) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    down(kRight);
    EXPECT_EQ(pieceColumn(play), 6);
    frames(17);
    EXPECT_EQ(pieceColumn(play), 6);
    frames(1);
    EXPECT_EQ(pieceColumn(play), 7);
    up(kRight);

    // A drop pending while left is held past 0.3 s: no sideways move, the piece locks where
    // it stands.
    down(kLeft);
    frames(17);
    BrickObject* piece = play->m_board->m_piece;
    ASSERT_NE(piece, nullptr);
    Brick* block = piece->m_bricks[0];
    const float column = block->m_cell.x;
    play->m_fastDrop = true;                       // as a swipe would leave it
    frames(3);
    EXPECT_EQ(countAudio("effect", "sfx/fastDown.wav"), 1);
    EXPECT_FALSE(play->m_fastDrop);
    EXPECT_EQ(block->m_cell.x, column) << "locked in its column";
    up(kLeft);
}

TEST_F(PlayScreenControlsTest, down_moves_one_row_per_press_and_drop_hard_drops) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    BrickObject* piece = play->m_board->m_piece;
    const float row = piece->m_pos.y;
    down(kDown);
    EXPECT_EQ(piece->m_pos.y, row - 1);
    frames(10);
    EXPECT_EQ(piece->m_pos.y, row - 1) << "holding down does not repeat";
    up(kDown);

    down(kDrop);
    EXPECT_TRUE(play->m_fastDrop);
    for (MotionStreak* trail : play->getStreak()) EXPECT_TRUE(trail->isVisible());
    frames(1);
    EXPECT_EQ(play->m_board->m_piece, nullptr);
    EXPECT_EQ(countAudio("effect", "sfx/fastDown.wav"), 1);
    up(kDrop);
    EXPECT_FALSE(play->m_dropHeld);
    frames(1);
    EXPECT_NE(play->m_board->m_piece, nullptr) << "the next piece spawns a frame later";
}

TEST_F(PlayScreenControlsTest, rotate_button_follows_the_option) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    Sprite* clockwise = play->m_controlButtons[GamePlayLayer::kButtonRotateRight];
    Sprite* counter = play->m_controlButtons[GamePlayLayer::kButtonRotateLeft];
    EXPECT_TRUE(clockwise->isVisible());
    EXPECT_FALSE(counter->isVisible());
    EXPECT_TRUE(counter->isFlipX());
    const int turns = countAudio("effect", "sfx/BrickRotate.wav");
    tap(kRotate);
    EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), turns + 1);
    EXPECT_FALSE(play->m_rotateRightHeld) << "released on touch end";

    // Changed in the pause menu: the other button shows when play resumes.
    play->pauseButtonCallBack(nullptr);
    OptionLayer::getInstance()->m_rotate = false;
    play->m_pauseMenuShown = false;
    play->pauseButtonCallBack(nullptr);
    EXPECT_FALSE(play->m_paused);
    EXPECT_FALSE(clockwise->isVisible());
    EXPECT_TRUE(counter->isVisible());
    down(kRotate);
    EXPECT_TRUE(play->m_rotateLeftHeld);
    EXPECT_FALSE(play->m_rotateRightHeld);
    up(kRotate);
}

TEST_F(PlayScreenControlsTest, drag_of_100_points_moves_two_columns) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    down(kOpenSpace);
    for (int dx = 10; dx <= 100; dx += 10) move(kOpenSpace + Vec2(float(dx), 0));
    EXPECT_EQ(pieceColumn(play), 7);
    EXPECT_TRUE(play->m_dragged);
    const int turns = countAudio("effect", "sfx/BrickRotate.wav");
    up(kOpenSpace + Vec2(100, 0));
    EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), turns) << "a drag does not rotate";
    EXPECT_FALSE(play->m_dragged);

    // And back to the left.
    down(kOpenSpace);
    for (int dx = 10; dx <= 100; dx += 10) move(kOpenSpace - Vec2(float(dx), 0));
    up(kOpenSpace - Vec2(100, 0));
    EXPECT_EQ(pieceColumn(play), 5);
}

TEST_F(PlayScreenControlsTest, swipe_of_61_points_drops_once) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    down(kOpenSpace);
    move(kOpenSpace - Vec2(0, 61));
    EXPECT_TRUE(play->m_fastDrop);
    EXPECT_FALSE(play->m_touchDown);
    frames(1);
    EXPECT_EQ(countAudio("effect", "sfx/fastDown.wav"), 1);
    frames(1);
    ASSERT_NE(play->m_board->m_piece, nullptr);
    move(kOpenSpace - Vec2(0, 200));
    move(kOpenSpace - Vec2(0, 300));
    EXPECT_FALSE(play->m_fastDrop) << "one touch drops once";
    frames(2);
    EXPECT_EQ(countAudio("effect", "sfx/fastDown.wav"), 1);
    up(kOpenSpace - Vec2(0, 300));
}

TEST_F(PlayScreenControlsTest, swipe_of_60_points_does_not_drop) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    down(kOpenSpace);
    move(kOpenSpace - Vec2(0, 60));
    EXPECT_FALSE(play->m_fastDrop);
    EXPECT_TRUE(play->m_dragged);
    up(kOpenSpace - Vec2(0, 60));
}

// A swipe whose touch ends before the drop ran leaves the drag flag set: the next tap only
// clears it.
TEST_F(PlayScreenControlsTest, tap_rotates_except_right_after_a_pending_swipe) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    const int turns = countAudio("effect", "sfx/BrickRotate.wav");
    tap(kOpenSpace);
    EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), turns + 1);

    down(kOpenSpace);
    move(kOpenSpace - Vec2(0, 70));
    up(kOpenSpace - Vec2(0, 70));
    EXPECT_TRUE(play->m_dragged);
    frames(3);
    tap(kOpenSpace);
    EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), turns + 1);
    EXPECT_FALSE(play->m_dragged);
    tap(kOpenSpace);
    EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), turns + 2);
}

TEST_F(PlayScreenControlsTest, gestures_off_ignore_taps_and_drags) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    OptionLayer::getInstance()->m_gesture = false;
    const int turns = countAudio("effect", "sfx/BrickRotate.wav");
    tap(kOpenSpace);
    down(kOpenSpace);
    for (int dx = 10; dx <= 100; dx += 10) move(kOpenSpace + Vec2(float(dx), 0));
    move(kOpenSpace + Vec2(100, -100));
    up(kOpenSpace + Vec2(100, -100));
    EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), turns);
    EXPECT_EQ(pieceColumn(play), 5);
    EXPECT_FALSE(play->m_fastDrop);
    tap(kLeft);
    EXPECT_EQ(pieceColumn(play), 4) << "buttons still work";
}

TEST_F(PlayScreenControlsTest, input_is_ignored_while_paused) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    back();
    ASSERT_TRUE(play->m_paused);
    down(kLeft);
    up(kLeft);
    EXPECT_EQ(pieceColumn(play), 5);
    EXPECT_FALSE(play->m_leftHeld);
}

// A cancelled touch lets go of its button: nothing keeps sliding the piece.
TEST_F(PlayScreenControlsTest, cancelled_touch_releases_the_held_button) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    down(kRight);
    ASSERT_TRUE(play->m_rightHeld);
    touch(&GLView::handleTouchesCancel, kRight);
    EXPECT_FALSE(play->m_rightHeld);
    frames(30);
    EXPECT_EQ(pieceColumn(play), 6);
}

// On a 4:3 frame the layer is shown at 0.76 about its centre: a press where the left button
// is drawn still hits it.
TEST_F(PlayScreenControlsTest, buttons_of_the_scaled_layer_still_hit_on_a_4_3_frame) {
    GamePlayLayer* play = playing(classic, 768, 1024);
    ASSERT_NE(play, nullptr);
    EXPECT_FLOAT_EQ(play->getScale(), 0.76f);
    const Vec2 shown = onScreen(play, kLeft);
    EXPECT_NEAR(shown.x, 360 + (100 - 360) * 0.76f, 0.01f);
    EXPECT_NEAR(shown.y, 640 + (90 - 640) * 0.76f, 0.01f);
    ASSERT_EQ(pieceColumn(play), 5);
    down(shown);
    EXPECT_TRUE(play->m_leftHeld);
    EXPECT_EQ(pieceColumn(play), 4);
    up(shown);
    // The unscaled position of the button is now outside it (on the left edge, lower).
    down(onScreen(play, kDrop));
    EXPECT_TRUE(play->m_fastDrop);
    up(onScreen(play, kDrop));
}

// A button held while the game pauses lets go when its finger lifts during the pause, behind
// the pause menu or the help popup: after the game goes on nothing is held and no piece slides
// by itself. A second finger lifting during the pause lets go of nothing.
TEST_F(PlayScreenControlsTest, lifting_a_held_button_during_a_pause_lets_it_go) {
    struct Case {
        const char* name;
        void (*open)(GamePlayLayer*);
        bool otherFingerOnly;
    };
    const Case cases[] = {
        {"pause menu", [](GamePlayLayer* play) { play->pauseButtonCallBack(nullptr); }, false},
        {"help popup", [](GamePlayLayer* play) { play->helpButtonCallBack(nullptr); }, false},
        {"pause menu, other finger", [](GamePlayLayer* play) { play->pauseButtonCallBack(nullptr); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamePlayLayer* play = freshPiece();
        ASSERT_NE(play, nullptr);
        down(kLeft);
        ASSERT_TRUE(play->m_leftHeld);
        c.open(play);
        frames(60);
        ASSERT_TRUE(play->m_paused);
        if (c.otherFingerOnly) {
            GLView* view = GLView::getInstance();
            const Vec2 px = view->designToFrame(kOpenSpace);
            intptr_t id = 2;
            float x = px.x, y = px.y;
            view->handleTouchesBegin(1, &id, &x, &y);
            frames(1);
            view->handleTouchesEnd(1, &id, &x, &y);
        } else {
            up(kLeft);
        }
        back();                                    // continue, or close the help
        frames(60);
        ASSERT_FALSE(play->m_paused);
        const bool stillHeld = c.otherFingerOnly;
        EXPECT_EQ(play->m_leftHeld, stillHeld);
        EXPECT_EQ(play->m_controlButtons[GamePlayLayer::kButtonLeft]->getColor(),
                  stillHeld ? Color3B(255, 0, 0) : Color3B(255, 255, 255));
        if (!stillHeld) {
            const int column = pieceColumn(play);
            frames(30);
            EXPECT_EQ(pieceColumn(play), column) << "no piece slides by itself";
        }
        up(kLeft);
        appShutdown();
    }
}

// Fingers on the buttons and off them, put down and lifted in any order: a finger that began on
// a button never turns the piece as a tap when it lifts, whatever the other fingers did (a
// lift with a button held lets go of every button). A finger that began off the buttons and
// did not move still turns it when it is lifted with nothing held.
TEST_F(PlayScreenControlsTest, a_finger_that_began_on_a_button_is_never_a_tap) {
    enum Phase { Begin, Move, End, Cancel };
    struct Step {
        Phase phase;
        intptr_t finger;
        Vec2 at;
        int turns;                                 // rotate sounds since the case began
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Vec2 kOpenRight = kOpenSpace + Vec2(100, 0);
    const Case cases[] = {
        {"hold left, tap rotate, lift rotate then left",
         {{Begin, 1, kLeft, 0}, {Begin, 2, kRotate, 1}, {End, 2, kRotate, 1}, {End, 1, kLeft, 1}}},
        {"hold left, tap rotate, lift left then rotate",
         {{Begin, 1, kLeft, 0}, {Begin, 2, kRotate, 1}, {End, 1, kLeft, 1}, {End, 2, kRotate, 1}}},
        {"hold rotate, press left, lift left then rotate",
         {{Begin, 1, kRotate, 1}, {Begin, 2, kLeft, 1}, {End, 2, kLeft, 1}, {End, 1, kRotate, 1}}},
        // The second finger on the held left button lets it go: nothing is held at either lift.
        {"two fingers on left",
         {{Begin, 1, kLeft, 0}, {Begin, 2, kLeft, 0}, {End, 2, kLeft, 0}, {End, 1, kLeft, 0}}},
        {"hold left, tap off the buttons",
         {{Begin, 1, kLeft, 0}, {Begin, 2, kOpenSpace, 0}, {End, 2, kOpenSpace, 1}, {End, 1, kLeft, 1}}},
        {"off the buttons first, then left; lifted in that order",
         {{Begin, 1, kOpenSpace, 0}, {Begin, 2, kLeft, 0}, {End, 1, kOpenSpace, 0}, {End, 2, kLeft, 0}}},
        {"left, right, rotate; lifted last to first",
         {{Begin, 1, kLeft, 0},
          {Begin, 2, kRight, 0},
          {Begin, 3, kRotate, 1},
          {End, 3, kRotate, 1},
          {End, 2, kRight, 1},
          {End, 1, kLeft, 1}}},
        {"left, off the buttons, rotate; the off finger lifted last",
         {{Begin, 1, kLeft, 0},
          {Begin, 2, kOpenSpace, 0},
          {Begin, 3, kRotate, 1},
          {End, 1, kLeft, 1},
          {End, 3, kRotate, 1},
          {End, 2, kOpenSpace, 2}}},
        {"hold left, rotate cancelled, lift left",
         {{Begin, 1, kLeft, 0}, {Begin, 2, kRotate, 1}, {Cancel, 2, kRotate, 1}, {End, 1, kLeft, 1}}},
        // The button finger's lift leaves the other finger's drag alone: that one is no tap.
        {"hold left, drag with another finger, lift left then the drag",
         {{Begin, 1, kLeft, 0},
          {Begin, 2, kOpenSpace, 0},
          {Move, 2, kOpenRight, 0},
          {End, 1, kLeft, 0},
          {End, 2, kOpenRight, 0}}},
        // A finger that left a button is forgotten: the same id tapping off the buttons turns.
        {"press and lift left, then the same finger taps off the buttons",
         {{Begin, 1, kLeft, 0}, {End, 1, kLeft, 0}, {Begin, 1, kOpenSpace, 0}, {End, 1, kOpenSpace, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamePlayLayer* play = freshPiece();
        ASSERT_NE(play, nullptr);
        const int before = countAudio("effect", "sfx/BrickRotate.wav");
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            switch (s.phase) {
                case Begin: touch(&GLView::handleTouchesBegin, s.at, s.finger); break;
                case Move: touch(&GLView::handleTouchesMove, s.at, s.finger); break;
                case End: touch(&GLView::handleTouchesEnd, s.at, s.finger); break;
                case Cancel: touch(&GLView::handleTouchesCancel, s.at, s.finger); break;
            }
            EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav") - before, s.turns) << "after step " << i + 1;
            frames(1);
        }
        EXPECT_FALSE(play->m_leftHeld || play->m_rightHeld || play->m_rotateRightHeld) << "all lifted";
        appShutdown();
    }
}

// A finger put on a button during the countdown and lifted once play runs is no tap either;
// one put off the buttons is, as a tap always is.
TEST_F(PlayScreenControlsTest, a_finger_put_down_in_the_countdown_taps_only_off_the_buttons) {
    struct Case {
        const char* name;
        Vec2 at;
        int turns;
    };
    const Case cases[] = {{"on left", kLeft, 0}, {"on rotate", kRotate, 0}, {"off the buttons", kOpenSpace, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GamePlayLayer* play = newGame(classic);
        ASSERT_NE(play, nullptr);
        ASSERT_FALSE(play->m_started);
        down(c.at);
        wait(4.7f);
        ASSERT_TRUE(play->m_started);
        ASSERT_NE(play->m_board->m_piece, nullptr);
        const int before = countAudio("effect", "sfx/BrickRotate.wav");
        up(c.at);
        EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav") - before, c.turns);
        EXPECT_EQ(pieceColumn(play), 5) << "nothing moved by the finger";
        appShutdown();
    }
}
