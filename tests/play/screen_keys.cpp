// The play screen's keys and pad buttons: each acts as its on-screen button does (action,
// sound, tint, held flag, the 0.3 s repeat), pausing, and the focus over the pause menu.
#include "screen_fixture.h"

#include "platform/KeyFocus.h"
#include "play/MenuLayer.h"
#include "screens/OptionLayer.h"

using namespace stage;

namespace {

// These tests drive the play screen by sending key codes straight to the keypad dispatcher, then
// read the layer's own fields, button tints and logged sounds. A press may act at once, but
// repeats and the hard drop need frames to run, so most tests alternate press, frames and release.
// The value press returns matters too: false means the screen did not take the key and the host
// may treat it as the back key. Options live in a shared OptionLayer, which SetUp puts into a
// known state before a game is started.
bool press(Key key) { return Director::getInstance()->getKeypadDispatcher()->dispatchKeyPressed(key); }
bool release(Key key) { return Director::getInstance()->getKeypadDispatcher()->dispatchKeyReleased(key); }

// A control button is tinted red while its key is held and goes back to white on release.
const Color3B kRed(255, 0, 0), kWhite(255, 255, 255);

}  // namespace

class PlayKeysTest : public PlayScreenTest {
protected:
    // The options are shared between tests, and the turn test changes m_rotate, so they are set
    // again here rather than assumed.
    void SetUp() override {
        PlayScreenTest::SetUp();
        OptionLayer* options = OptionLayer::getInstance();
        options->m_gesture = options->m_forecast = true;
        options->m_rotate = true;
    }
    // Starts a Classic game past its countdown with the piece at column 5, which the column
    // numbers below count from. The checks are EXPECT because ASSERT cannot be used in a function
    // that returns a value, so each caller has to test for null itself.
    GamePlayLayer* freshPiece() {
        GamePlayLayer* play = playing(classic);
        EXPECT_NE(play, nullptr);
        if (play) {
            EXPECT_EQ(pieceColumn(play), 5);
        }
        return play;
    }
    static Sprite* button(GamePlayLayer* play, GamePlayLayer::Button b) { return play->m_controlButtons[b]; }
};

// Every movement key, with the button it lights and the column step it makes at once.
TEST_F(PlayKeysTest, move_keys_step_once_tint_their_button_and_let_go_on_release) {
    // The held flag is a pointer to member, so one loop can check m_leftHeld for some rows and
    // m_rightHeld for others.
    struct Case { Key key; GamePlayLayer::Button button; int step; bool GamePlayLayer::*held; };
    const Case cases[] = {
        {Key::Left, GamePlayLayer::kButtonLeft, -1, &GamePlayLayer::m_leftHeld},
        {Key::A, GamePlayLayer::kButtonLeft, -1, &GamePlayLayer::m_leftHeld},
        {Key::PadLeft, GamePlayLayer::kButtonLeft, -1, &GamePlayLayer::m_leftHeld},
        {Key::Right, GamePlayLayer::kButtonRight, 1, &GamePlayLayer::m_rightHeld},
        {Key::D, GamePlayLayer::kButtonRight, 1, &GamePlayLayer::m_rightHeld},
        {Key::PadRight, GamePlayLayer::kButtonRight, 1, &GamePlayLayer::m_rightHeld},
    };
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    // The cases share one piece and each starts where the last ended: three left keys take it 5,
    // 4, 3, 2 and three right keys bring it back to 5. Keeping lefts and rights balanced keeps the
    // piece off the walls.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        const float column = pieceColumn(play);
        EXPECT_TRUE(press(c.key));
        EXPECT_EQ(pieceColumn(play), column + c.step);
        EXPECT_TRUE(play->*c.held);
        EXPECT_EQ(button(play, c.button)->getColor(), kRed);
        EXPECT_TRUE(release(c.key));
        EXPECT_FALSE(play->*c.held);
        EXPECT_EQ(button(play, c.button)->getColor(), kWhite);
        frames(1);
        EXPECT_EQ(pieceColumn(play), column + c.step) << "no repeat after the release";
    }
}

TEST_F(PlayKeysTest, held_left_key_repeats_after_0_3_s_like_the_button) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    // Sounds are compared with a count taken beforehand, so those logged while the game was
    // starting do not matter.
    const int moves = countAudio("effect", "sfx/BrickMove.ogg");
    press(Key::Left);
    EXPECT_EQ(pieceColumn(play), 4);
    EXPECT_EQ(countAudio("effect", "sfx/BrickMove.ogg"), moves + 1) << "the button's sound";
    // The press itself moved the piece from 5 to 4. The 0.3 s delay is 18 frames at 60 a second,
    // so 17 frames must change nothing and the next one makes the first repeat.
    frames(17);
    EXPECT_EQ(pieceColumn(play), 4);
    frames(1);
    EXPECT_EQ(pieceColumn(play), 3);
    frames(1);
    EXPECT_EQ(pieceColumn(play), 2) << "then one column a frame";
    release(Key::Left);
    // Longer than the whole delay, so a hold that outlived the release would show up as a move.
    frames(20);
    EXPECT_EQ(pieceColumn(play), 2);
}

TEST_F(PlayKeysTest, switching_direction_lets_go_of_the_other_and_restarts_the_delay) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    press(Key::Left);
    // These ten frames use up part of left's delay. If right inherited the count, its first repeat
    // would come after 8 more frames, inside the 17 checked below.
    frames(10);
    press(Key::Right);                             // left still held on the keyboard
    EXPECT_FALSE(play->m_leftHeld);
    EXPECT_TRUE(play->m_rightHeld);
    EXPECT_EQ(pieceColumn(play), 5);
    frames(17);
    EXPECT_EQ(pieceColumn(play), 5) << "the 0.3 s count starts again";
    frames(1);
    EXPECT_EQ(pieceColumn(play), 6);
    release(Key::Right);
    release(Key::Left);
}

// Only the opposite direction ends a hold. Turning has its own flag, so a player can turn a piece
// while it keeps sliding.
TEST_F(PlayKeysTest, a_key_press_does_not_release_another_held_key) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    press(Key::Left);
    press(Key::Up);                                // turn while moving
    EXPECT_TRUE(play->m_leftHeld);
    EXPECT_TRUE(play->m_rotateRightHeld);
    release(Key::Up);
    EXPECT_TRUE(play->m_leftHeld);
    EXPECT_EQ(button(play, GamePlayLayer::kButtonLeft)->getColor(), kRed);
    release(Key::Left);
}

TEST_F(PlayKeysTest, turn_keys_turn_either_way_with_the_sound_and_light_the_shown_button) {
    // Here turn is the expected change of m_rotation. Up, W, X and PadUp add one and Z takes one
    // away whatever the option says; PadA alone follows the option, so it appears with both
    // values.
    struct Case { Key key; bool clockwiseOption; int turn; };
    const Case cases[] = {
        {Key::Up, true, 1}, {Key::X, true, 1}, {Key::W, true, 1}, {Key::Z, true, -1},
        {Key::Up, false, 1}, {Key::Z, false, -1}, {Key::PadA, true, 1}, {Key::PadA, false, -1},
        {Key::PadUp, false, 1},
    };
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    int turned = 0;
    for (const Case& c : cases) {
        // Joins key and option into one number, so the two PadA cases can be told apart in a
        // failure message.
        SCOPED_TRACE(static_cast<int>(c.key) * 10 + c.clockwiseOption);
        OptionLayer::getInstance()->m_rotate = c.clockwiseOption;
        // The option decides which turn button is on screen, so the buttons are refreshed after it
        // changes and before the tint is checked.
        play->resetButton();
        BrickObject* piece = play->m_board->m_piece;
        ASSERT_NE(piece, nullptr);
        const int before = piece->m_rotation;
        const int sounds = countAudio("effect", "sfx/BrickRotate.wav");
        press(c.key);
        EXPECT_EQ(countAudio("effect", "sfx/BrickRotate.wav"), sounds + 1);
        // A turn may leave the rotation as it was, and the sound is expected even then. The
        // direction is therefore checked only when the rotation did change.
        if (piece->m_rotation != before) {
            ++turned;
            // Adding 4 keeps the remainder from going negative: from 0, a turn of -1 gives 3, and
            // from 3, a turn of +1 gives 0.
            EXPECT_EQ(piece->m_rotation, (before + c.turn + 4) % 4);
        }
        // The tint follows the visible button, not the direction turned: Z with the clockwise
        // option on turns the other way yet lights the right-turn button.
        Sprite* shown =
            button(play, c.clockwiseOption ? GamePlayLayer::kButtonRotateRight : GamePlayLayer::kButtonRotateLeft);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(shown->getColor(), kRed);
        release(c.key);
        EXPECT_EQ(shown->getColor(), kWhite);
        EXPECT_FALSE(play->m_rotateLeftHeld || play->m_rotateRightHeld);
    }
    // Without this the test could pass with no direction checked at all, as the check above is
    // skipped for a piece that does not turn.
    EXPECT_GT(turned, 0) << "the piece of this seed turns";
}

// Unlike left and right, down has no repeat: the held flag and the tint stay on, but the row
// changes once.
TEST_F(PlayKeysTest, down_steps_one_row_per_press_and_holding_does_nothing_more) {
    for (Key key : {Key::Down, Key::S, Key::PadDown}) {
        SCOPED_TRACE(static_cast<int>(key));
        GamePlayLayer* play = freshPiece();
        ASSERT_NE(play, nullptr);
        BrickObject* piece = play->m_board->m_piece;
        const float row = piece->m_pos.y;
        press(key);
        EXPECT_EQ(piece->m_pos.y, row - 1);
        EXPECT_TRUE(play->m_downHeld);
        EXPECT_EQ(button(play, GamePlayLayer::kButtonDown)->getColor(), kRed);
        frames(20);                                // less than one gravity step of 0.8 s
        EXPECT_EQ(piece->m_pos.y, row - 1);
        release(key);
        EXPECT_FALSE(play->m_downHeld);
    }
}

TEST_F(PlayKeysTest, drop_keys_hard_drop_the_piece) {
    for (Key key : {Key::Space, Key::Enter, Key::PadX}) {
        SCOPED_TRACE(static_cast<int>(key));
        GamePlayLayer* play = freshPiece();
        ASSERT_NE(play, nullptr);
        // Kept only to compare addresses after the lock; it is not read through once the piece has
        // been replaced.
        BrickObject* first = play->m_board->m_piece;
        press(key);
        EXPECT_TRUE(play->m_fastDrop);
        EXPECT_TRUE(play->m_dropHeld);
        EXPECT_EQ(button(play, GamePlayLayer::kButtonDrop)->getColor(), kRed);
        release(key);
        EXPECT_FALSE(play->m_dropHeld);
        EXPECT_TRUE(play->m_fastDrop) << "the drop stays pending until the piece locks";
        // The key only marks the drop as pending. The next frame carries it out, locks the piece
        // and brings in another, which is why m_fastDrop outlives the key's release.
        frames(1);
        EXPECT_FALSE(play->m_fastDrop);
        EXPECT_NE(play->m_board->m_piece, first);
    }
}

TEST_F(PlayKeysTest, keys_do_nothing_during_the_countdown) {
    // newGame returns with the countdown still to run, where playing waits it out, so one second
    // later no key may move or drop anything.
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    wait(1);
    press(Key::Space);
    press(Key::Left);
    EXPECT_FALSE(play->m_fastDrop);
    EXPECT_FALSE(play->m_leftHeld);
    EXPECT_FALSE(press(Key::Escape)) << "left to the back key, which does nothing yet";
    EXPECT_FALSE(play->m_paused);
    release(Key::Left);
}

TEST_F(PlayKeysTest, escape_p_and_start_pause_a_running_game) {
    for (Key key : {Key::Escape, Key::P, Key::PadStart}) {
        SCOPED_TRACE(static_cast<int>(key));
        GamePlayLayer* play = freshPiece();
        ASSERT_NE(play, nullptr);
        const int clicks = countAudio("effect", "sfx/SelectSound.ogg");
        // True means the screen used the key itself, so the host does not also run its back
        // action.
        EXPECT_TRUE(press(key));
        EXPECT_TRUE(play->m_paused);
        EXPECT_TRUE(play->m_pauseMenuShown);
        EXPECT_EQ(MenuLayer::getInstance()->getParent(), play);
        EXPECT_EQ(countAudio("effect", "sfx/SelectSound.ogg"), clicks + 1);
        // While paused the movement keys do nothing.
        const float column = pieceColumn(play);
        press(Key::Left);
        release(Key::Left);
        EXPECT_EQ(pieceColumn(play), column);
    }
}

TEST_F(PlayKeysTest, escape_with_the_pause_menu_open_is_the_back_key) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    press(Key::Escape);
    // Gives the menu's buttons time to slide in before the next key.
    wait(1.1f);
    EXPECT_FALSE(press(Key::Escape)) << "the host hands it to the back key";
    back();                                        // continue
    // The game resumes 0.6 s after continue, so one second is enough to see it running.
    wait(1);
    EXPECT_FALSE(play->m_paused);
}

// P is handled by the screen both ways, whereas a second Escape is left to the host's back key.
TEST_F(PlayKeysTest, p_again_continues_the_game) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    press(Key::P);
    wait(1.1f);
    press(Key::P);
    wait(1);
    EXPECT_FALSE(play->m_paused);
    EXPECT_FALSE(play->m_pauseMenuShown);
    EXPECT_EQ(MenuLayer::getInstance()->getParent(), nullptr);
}

TEST_F(PlayKeysTest, arrows_and_enter_work_the_pause_menu) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    press(Key::Escape);
    wait(1.1f);
    MenuLayer* menu = MenuLayer::getInstance();
    // The tag belongs to a holder node whose first child is the menu item, and the focus highlight
    // is added to that item. Gives null when any link is missing.
    auto itemOf = [&](int tag) {
        Node* m = menu->getChildByTag(tag);
        return m && !m->getChildren().empty() ? dynamic_cast<MenuItem*>(m->getChildren().front()) : nullptr;
    };
    press(Key::Down);                              // shows the focus on the first button
    EXPECT_EQ(play->m_controlButtons[GamePlayLayer::kButtonDown]->getColor(), kWhite) << "not the piece";
    release(Key::Down);
    ASSERT_NE(itemOf(MenuLayer::kTagContinue), nullptr);
    EXPECT_NE(itemOf(MenuLayer::kTagContinue)->getChildByTag(KeyFocus::kTagHighlight), nullptr);
    // The first Down only made the focus visible on Continue; this one moves it to Options. Up
    // then returns it to Continue, so Enter resumes the game.
    press(Key::Down);
    release(Key::Down);
    EXPECT_NE(itemOf(MenuLayer::kTagOptions)->getChildByTag(KeyFocus::kTagHighlight), nullptr);
    EXPECT_EQ(itemOf(MenuLayer::kTagContinue)->getChildByTag(KeyFocus::kTagHighlight), nullptr);
    press(Key::Up);
    press(Key::Enter);                             // continue
    release(Key::Enter);
    wait(1);
    EXPECT_FALSE(play->m_paused);
    // Enter is also a hard drop key, so the press that closes the menu must not reach the game
    // behind it.
    EXPECT_FALSE(play->m_fastDrop) << "Enter on the menu did not drop the piece";
}

// pauseForFocusLoss returns true only when it did the pausing, so the countdown and an already
// paused game both give false.
TEST_F(PlayKeysTest, focus_loss_pauses_only_a_running_game) {
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(play->pauseForFocusLoss()) << "countdown";
    EXPECT_FALSE(play->m_paused);
    wait(4.7f);
    EXPECT_TRUE(play->pauseForFocusLoss());
    EXPECT_TRUE(play->m_pauseMenuShown);
    EXPECT_FALSE(play->pauseForFocusLoss()) << "already paused";
    EXPECT_TRUE(play->m_paused);
}

TEST_F(PlayKeysTest, pause_and_resume_with_a_key_released_meanwhile_leaves_nothing_held) {
    GamePlayLayer* play = freshPiece();
    ASSERT_NE(play, nullptr);
    press(Key::Left);
    press(Key::Escape);
    // The release has to clear the flag even while paused. Otherwise the piece would slide on its
    // own after resuming, which the 30 frames below, more than the 18 of the delay, would reveal.
    release(Key::Left);                            // let go behind the pause menu
    EXPECT_FALSE(play->m_leftHeld);
    back();
    wait(1);
    ASSERT_FALSE(play->m_paused);
    const float column = pieceColumn(play);
    frames(30);
    EXPECT_EQ(pieceColumn(play), column);
}
