// The window host on SDL's dummy video driver: keys and controller buttons reach the game,
// Escape and Backspace fall back to the back key, losing the focus pauses a game and lets
// go of held keys, F11 and resizing keep the picture unstretched, and the window's size and
// place go to the settings store under the desktop's own keys.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/Options.h"
#include "desktop/WindowHost.h"
#include "platform/stage.h"
#include "play/BrickObject.h"
#include "play/GamePlayLayer.h"
#include "play/GorvelBoard.h"
#include "play/MenuLayer.h"
#include "progress/FileOperation.h"
#include "screens/ExitLayer.h"
#include "screens/NewGameLayer.h"
#include "support/DataDirTest.h"

using namespace stage;

namespace {

// Every field not set here stays zero, the scancode and modifiers included, so the host can tell
// keys apart only by their keycode. The window ID is also zero until send() fills it in.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

}  // namespace

// Each test opens one host through open() or playing(), then drives it with send(), which takes an
// event through SDL's queue and runs a frame. The game's state can therefore be checked right
// after each call, without real time passing in the test.
class HostInputTest : public DataDirTest {
protected:
    // The flag is written after the base fixture has set up the store and before a host is opened,
    // so the game starts with it already false.
    void SetUp() override {
        DataDirTest::SetUp();
        FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);
    }
    // The host is destroyed before the base fixture takes its own things down. Left to the
    // member's destructor, it would outlive TearDown(), since members go only with the fixture
    // itself.
    void TearDown() override {
        m_host.reset();
        DataDirTest::TearDown();
    }
    // A host on the dummy display; startMode "" opens the title.
    desktop::WindowHost* open(const std::string& startMode = "", int w = 0, int h = 0) {
        // Zero for width and height means no size was asked for: the stored size is used if it is
        // sane, otherwise the default one.
        m_options.startMode = startMode;
        m_options.width = w;
        m_options.height = h;
        host::applyOptions(m_options);
        m_host = std::make_unique<desktop::WindowHost>(m_options);
        // On failure the unopened host stays in m_host until TearDown(), and the caller gets null
        // to assert on.
        if (!m_host->open()) return nullptr;
        // Events queued while the window opened are handled now, so that they don't mix with the
        // first one a test sends.
        m_host->pumpEvents();
        return m_host.get();
    }
    // Events through SDL's own queue and the host's handling, then one frame.
    void send(const SDL_Event& event) {
        // SDL_PushEvent takes a non-const pointer, and the window ID is known only once the window
        // exists, so the caller's event is copied and completed here.
        SDL_Event copy = event;
        if (copy.type == SDL_WINDOWEVENT) copy.window.windowID = SDL_GetWindowID(m_host->window());
        if (copy.type == SDL_KEYDOWN || copy.type == SDL_KEYUP) copy.key.windowID = SDL_GetWindowID(m_host->window());
        // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative
        // number on error. A failed ASSERT here leaves send() only; the calling test runs on.
        ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
        m_host->pumpEvents();
        m_host->frames(1);
    }
    // Null covers three cases: the window did not open, there is no play layer, or the round has
    // not started after the countdown frames. Callers must assert on it before using the layer.
    GamePlayLayer* playing() {
        if (!open("classic")) return nullptr;
        m_host->frames(300);                       // past the countdown
        GamePlayLayer* play = GamePlayLayer::gamePlayLayer;
        return play && play->m_started ? play : nullptr;
    }

    // Declared before m_host, so the options are destroyed after the host that was built from
    // them.
    host::Options m_options;
    std::unique_ptr<desktop::WindowHost> m_host;
};

TEST_F(HostInputTest, arrow_keys_steer_the_piece_and_key_repeats_are_ignored) {
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    ASSERT_NE(play->m_board->m_piece, nullptr);
    // Taken before the key goes down, as the reference for both checks: from column 4 the press
    // must give 3, and the repeat must leave it at 3 rather than 2.
    const float column = play->m_board->m_piece->m_pos.x;
    send(keyEvent(SDL_KEYDOWN, SDLK_LEFT));
    EXPECT_EQ(play->m_board->m_piece->m_pos.x, column - 1);
    EXPECT_TRUE(play->m_leftHeld);
    send(keyEvent(SDL_KEYDOWN, SDLK_LEFT, true));  // the system's repeat: the game repeats itself
    EXPECT_EQ(play->m_board->m_piece->m_pos.x, column - 1);
    send(keyEvent(SDL_KEYUP, SDLK_LEFT));
    EXPECT_FALSE(play->m_leftHeld);
}

TEST_F(HostInputTest, focus_loss_during_play_pauses_and_lets_go_of_held_keys) {
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    send(keyEvent(SDL_KEYDOWN, SDLK_RIGHT));
    // Without a key really held here, the check after the focus loss would pass for nothing.
    ASSERT_TRUE(play->m_rightHeld);
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(play->m_rightHeld);
    EXPECT_TRUE(play->m_paused);
    EXPECT_TRUE(play->m_pauseMenuShown);
    EXPECT_EQ(MenuLayer::getInstance()->getParent(), play);
    send(keyEvent(SDL_KEYUP, SDLK_RIGHT));         // the late release finds nothing held
    // A handler that toggled the pause would pass the first loss and fail on this one.
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_TRUE(play->m_paused) << "a second loss does not resume";
}

TEST_F(HostInputTest, focus_loss_on_the_title_changes_nothing) {
    ASSERT_NE(open(), nullptr);
    m_host->frames(60);
    send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    // The cast gives null both for another scene and for no scene at all, so this also catches a
    // title that has gone.
    EXPECT_NE(dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene()), nullptr);
    EXPECT_FALSE(ExitLayer::getInstance()->isOpen());
}

// The same key has two meanings by state: during play it opens the pause menu, and with the menu
// up it acts as back and resumes.
TEST_F(HostInputTest, escape_pauses_then_is_the_back_key_and_backspace_is_back_on_the_title) {
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    send(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    send(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_TRUE(play->m_pauseMenuShown);
    // Frames between the two presses let the menu settle before it has to take a key.
    m_host->frames(60);
    send(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));      // back key: the pause menu's continue
    send(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
    m_host->frames(60);
    EXPECT_FALSE(play->m_paused);
    EXPECT_FALSE(play->m_pauseMenuShown);
}

TEST_F(HostInputTest, backspace_on_the_title_opens_the_exit_popup_and_escape_closes_it) {
    ASSERT_NE(open(), nullptr);
    m_host->frames(60);
    send(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE));
    send(keyEvent(SDL_KEYUP, SDLK_BACKSPACE));
    EXPECT_TRUE(ExitLayer::getInstance()->isOpen());
    m_host->frames(60);
    send(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
    send(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
    // The popup counts as open right after the key, but its closing is checked only after these
    // frames have run.
    m_host->frames(90);
    EXPECT_FALSE(ExitLayer::getInstance()->isOpen());
}

TEST_F(HostInputTest, a_virtual_game_controller_plays) {
    // SDL hands controller buttons only to a focused window; the dummy one never has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    GamePlayLayer* play = playing();
    ASSERT_NE(play, nullptr);
    // Six axes, one button for each SDL controller button and no hats, so the button constants can
    // serve directly as indexes below. The result is a device index, or negative where SDL has no
    // virtual joysticks.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0) GTEST_SKIP() << "no virtual joysticks here: " << SDL_GetError();
    m_host->pumpEvents();                          // the controller arrives and is opened
    // SDL finds a joystick by instance ID only if it is already open, so a null here means that
    // the host did not open the controller. The device index has to be turned into an instance ID
    // first.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(joystick, nullptr) << "the host opened it";
    auto button = [&](int b, bool down) {
        // This only stores the new state; the updates that follow turn it into events, which the
        // pump then hands to the host.
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
        SDL_JoystickUpdate();
        SDL_GameControllerUpdate();
        m_host->pumpEvents();
        m_host->frames(1);
    };
    const float column = play->m_board->m_piece->m_pos.x;
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(play->m_board->m_piece->m_pos.x, column + 1);
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    EXPECT_FALSE(play->m_rightHeld);
    button(SDL_CONTROLLER_BUTTON_START, true);
    button(SDL_CONTROLLER_BUTTON_START, false);
    EXPECT_TRUE(play->m_pauseMenuShown);
    m_host->frames(60);
    button(SDL_CONTROLLER_BUTTON_B, true);         // back: continue
    button(SDL_CONTROLLER_BUTTON_B, false);
    m_host->frames(60);
    EXPECT_FALSE(play->m_paused);
    // Detached and pumped while the host is still there, so that it handles the removal before
    // TearDown().
    SDL_JoystickDetachVirtual(device);
    m_host->pumpEvents();
}

TEST_F(HostInputTest, the_window_comes_back_at_its_stored_size_and_place) {
    // The store must be filled before open(), which reads it. The four values all differ, so a
    // mix-up of keys would show.
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey(desktop::kWindowWidthKey, 450);
    store->setIntegerForKey(desktop::kWindowHeightKey, 800);
    store->setIntegerForKey(desktop::kWindowXKey, 40);
    store->setIntegerForKey(desktop::kWindowYKey, 30);
    ASSERT_NE(open(), nullptr);
    int w, h, x, y;
    SDL_GetWindowSize(m_host->window(), &w, &h);
    SDL_GetWindowPosition(m_host->window(), &x, &y);
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 800);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
}

TEST_F(HostInputTest, size_option_wins_over_the_stored_size) {
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey(desktop::kWindowWidthKey, 450);
    store->setIntegerForKey(desktop::kWindowHeightKey, 800);
    // Both sizes are valid, so only precedence can decide: 300x500 from the options must beat the
    // stored 450x800.
    ASSERT_NE(open("", 300, 500), nullptr);
    int w, h;
    SDL_GetWindowSize(m_host->window(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 500);
}

TEST_F(HostInputTest, stored_nonsense_gives_the_default_window) {
    UserDefault* store = UserDefault::getInstance();
    // A negative width and a height of 1073741824 must both be refused. The places are far off any
    // screen, but only the size is checked below.
    store->setIntegerForKey(desktop::kWindowWidthKey, -5);
    store->setIntegerForKey(desktop::kWindowHeightKey, 1 << 30);
    store->setIntegerForKey(desktop::kWindowXKey, -100000);
    store->setIntegerForKey(desktop::kWindowYKey, 100000);
    ASSERT_NE(open(), nullptr);
    int w, h;
    SDL_GetWindowSize(m_host->window(), &w, &h);
    EXPECT_EQ(w, host::kDefaultWindowWidth);
    EXPECT_EQ(h, host::kDefaultWindowHeight);
}

TEST_F(HostInputTest, size_and_place_are_saved_under_the_desktop_keys_not_the_full_screen) {
    ASSERT_NE(open(), nullptr);
    SDL_SetWindowSize(m_host->window(), 400, 720);
    SDL_SetWindowPosition(m_host->window(), 25, 35);
    // The host has to see the new size and place while still windowed; these are the values it
    // must keep once the full screen replaces them.
    m_host->pumpEvents();
    m_host->toggleFullscreen();
    ASSERT_TRUE(m_host->isFullscreen());
    // Events from the switch are handled before saving, so a host that recorded them as the
    // window's own geometry would fail below.
    m_host->pumpEvents();
    m_host->saveGeometry();
    UserDefault* store = UserDefault::getInstance();
    // The default of 0 differs from each expected value, so a key that was not written fails too.
    EXPECT_EQ(store->getIntegerForKey(desktop::kWindowWidthKey, 0), 400);
    EXPECT_EQ(store->getIntegerForKey(desktop::kWindowHeightKey, 0), 720);
    EXPECT_EQ(store->getIntegerForKey(desktop::kWindowXKey, 0), 25);
    EXPECT_EQ(store->getIntegerForKey(desktop::kWindowYKey, 0), 35);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(std::string(desktop::kWindowWidthKey).rfind("desktop_", 0), 0u);
}

namespace {

// Whether a visible picture of the subtree covers the whole area (design points).
bool somePictureCovers(const Node* node, const Rect& area) {
    // A hidden node hides its children too, so the whole subtree is skipped.
    if (!node->isVisible()) return false;
    // For a turned sprite two opposite corners don't describe the area it fills, so it is not
    // counted, though its children still are.
    if (dynamic_cast<const Sprite*>(node) && node->getRotation() == 0) {
        const Size size = node->getContentSize();
        // Two opposite corners are enough for an upright picture; taking min and max below keeps
        // this right when a negative scale swaps them.
        const Vec2 a = node->convertToWorldSpace({0, 0}), b = node->convertToWorldSpace({size.width, size.height});
        if (std::min(a.x, b.x) <= area.getMinX() + 0.5f && std::max(a.x, b.x) >= area.getMaxX() - 0.5f &&
            std::min(a.y, b.y) <= area.getMinY() + 0.5f && std::max(a.y, b.y) >= area.getMaxY() - 0.5f)
            return true;
    }
    // One picture has to cover the area alone: two that each cover half don't count.
    for (const Node* child : node->getChildren())
        if (somePictureCovers(child, area)) return true;
    return false;
}

}  // namespace

// The title is built for the window's first shape; dragged taller or to a square, the window
// still shows the title's background at every edge, no bars.
TEST_F(HostInputTest, a_window_dragged_to_another_shape_shows_no_bars) {
    ASSERT_NE(open(), nullptr);
    m_host->frames(60);
    // Width to height runs from about 0.43 (400x933) to 1 (760x760). All shapes are applied to the
    // same running title, so each follows from the one before.
    for (auto [w, h] : {std::pair{432, 960}, std::pair{760, 760}, std::pair{400, 933}, std::pair{540, 960}}) {
        SDL_SetWindowSize(m_host->window(), w, h);
        m_host->pumpEvents();
        m_host->frames(1);
        // Read again after each resize, because the visible area changes with the window's shape.
        const Rect visible = Director::getInstance()->getVisibleRect();
        EXPECT_TRUE(somePictureCovers(Director::getInstance()->getRunningScene(), visible))
            << w << "x" << h << ": nothing covers (" << visible.getMinX() << ", " << visible.getMinY() << ") - ("
            << visible.getMaxX() << ", " << visible.getMaxY() << ")";
    }
}

TEST_F(HostInputTest, f11_and_any_window_shape_keep_the_picture_unstretched) {
    ASSERT_NE(open(), nullptr);
    GLView* view = Director::getInstance()->getOpenGLView();
    send(keyEvent(SDL_KEYDOWN, SDLK_F11));
    send(keyEvent(SDL_KEYUP, SDLK_F11));
    EXPECT_TRUE(m_host->isFullscreen());
    EXPECT_FLOAT_EQ(view->getScaleX(), view->getScaleY());
    send(keyEvent(SDL_KEYDOWN, SDLK_F11));
    send(keyEvent(SDL_KEYUP, SDLK_F11));
    EXPECT_FALSE(m_host->isFullscreen());
    for (auto [w, h] : {std::pair{900, 400}, std::pair{300, 1200}, std::pair{640, 640}}) {
        SDL_SetWindowSize(m_host->window(), w, h);
        m_host->pumpEvents();
        m_host->frames(1);
        int pw, ph;
        // The view's frame is in pixels, which can differ from the window size on a high-density
        // display.
        SDL_GetWindowSizeInPixels(m_host->window(), &pw, &ph);
        EXPECT_EQ(view->getFrameSize(), Size(float(pw), float(ph)));
        EXPECT_FLOAT_EQ(view->getScaleX(), view->getScaleY()) << w << "x" << h;
        // Whatever the shape, the canvas's whole width and at least its middle 960 points (what
        // a 4:3 screen shows) are in the window; the visible rectangle is the whole window.
        const Rect visible = view->getVisibleRect();
        // The canvas is 720 points wide, with half a point allowed for rounding. At 300x1200 the
        // scale can thus be at most 300/720, about 0.417, and at least 2880 points of height show.
        EXPECT_LE(visible.getMinX(), 0.5f) << w << "x" << h;
        EXPECT_GE(visible.getMaxX(), 719.5f) << w << "x" << h;
        // The middle 960 points of a 1280-point canvas run from 160 to 1120. At 640x640 this
        // limits the scale to 640/960, about 0.667, so about 960 points of width show as well.
        EXPECT_LE(visible.getMinY(), 160.5f) << w << "x" << h;
        EXPECT_GE(visible.getMaxY(), 1119.5f) << w << "x" << h;
        // Visible points times scale must give back the window's pixels; a smaller product would
        // mean bars, a larger one a picture cut off beyond what the visible rectangle says.
        EXPECT_NEAR(visible.size.width * view->getScaleX(), float(pw), 0.5f);
        EXPECT_NEAR(visible.size.height * view->getScaleY(), float(ph), 0.5f);
    }
}
