// The desktop's answers to the game's host calls: yes on the exit popup ends the game (the
// keyboard's focus rests on no), and the leaderboard button opens the player's own records,
// closed by its close button or the back key. Without these answers (the phone's host decides)
// the same buttons leave the screen as it is.
#include <gtest/gtest.h>

#include "desktop/DesktopHostCalls.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "screens/ExitLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/RecordsLayer.h"
#include "support/RecordingHostCalls.h"
#include "support/ScreensFixture.h"

using namespace stage;

namespace {

const Vec2 kLeaderboard(360, 640);                // the title's leaderboard button, once in place
const Vec2 kExitYes(500, 540), kExitNo(220, 540);

void press(Key key) {
    KeypadDispatcher* keypad = Director::getInstance()->getKeypadDispatcher();
    keypad->dispatchKeyPressed(key);
    keypad->dispatchKeyReleased(key);
}

std::string text(Node* board, int tag) {
    auto* label = dynamic_cast<Label*>(board->getChildByTag(tag));
    return label ? label->getString() : "(none)";
}

}  // namespace

class DesktopHostCallsTest : public ScreensTest {
protected:
    NewGameLayer* title() {
        launch();
        wait(2);
        NewGameScene* scene = running<NewGameScene>();
        return scene ? scene->getLayer() : nullptr;
    }
    // The title with its exit popup slid in.
    ExitLayer* exitPopup() {
        if (!title()) return nullptr;
        back();
        wait(1.5f);
        ExitLayer* popup = ExitLayer::getInstance();
        EXPECT_TRUE(popup->isOpen());
        return popup;
    }
    void TearDown() override {
        HostCalls::install(nullptr);               // m_host goes with the fixture
        ScreensTest::TearDown();
    }
    desktop::DesktopHostCalls m_host{false};
};

TEST_F(DesktopHostCallsTest, exit_popup_yes_ends_the_game) {
    HostCalls::install(&m_host);
    ASSERT_NE(exitPopup(), nullptr);
    tap(kExitYes);
    frames(2);
    EXPECT_TRUE(Director::getInstance()->isEnded());
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
}

// The phone's host is asked for the promotion wall and then told; the game itself goes on.
TEST_F(DesktopHostCallsTest, exit_popup_yes_asks_the_wall_then_tells_the_host) {
    RecordingHostCalls host;
    ASSERT_NE(exitPopup(), nullptr);
    host.calls.clear();
    tap(kExitYes);
    frames(2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wall 1", "exit"}));
    EXPECT_FALSE(Director::getInstance()->isEnded());
    EXPECT_TRUE(ExitLayer::getInstance()->isOpen());
}

// Enter at once answers no; a second Enter on the title does not quit either.
TEST_F(DesktopHostCallsTest, keyboard_focus_on_the_exit_popup_rests_on_no) {
    HostCalls::install(&m_host);
    ExitLayer* popup = exitPopup();
    ASSERT_NE(popup, nullptr);
    press(Key::Enter);
    wait(1.5f);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_FALSE(Director::getInstance()->isEnded());
    back();
    wait(1.5f);
    ASSERT_TRUE(popup->isOpen());
    press(Key::Enter);
    press(Key::Enter);
    wait(1.5f);
    EXPECT_FALSE(Director::getInstance()->isEnded());
}

TEST_F(DesktopHostCallsTest, leaderboard_shows_the_players_records) {
    HostCalls::install(&m_host);
    FileOperation* store = FileOperation::getInstance();
    store->saveInteger("sd_vantreolite_data_gameplay_classic", 10845);
    store->saveInteger("sd_vantreolite_data_gameplay_challenge", 7);
    LevelSelect* state = LevelSelect::getInstance();
    state->setMode(3);
    state->m_world = 1;
    for (int level : {1, 2}) {
        state->m_level = level;
        state->saveHighScore(level * 1000, 0);
        state->saveLevelStar(level + 1);
    }
    state->m_world = 3;
    state->m_level = 20;
    state->saveHighScore(123456, 0);
    state->saveLevelStar(1);
    state->m_world = 0;
    state->m_level = 0;

    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tap(kLeaderboard);
    wait(0.3f);
    RecordsLayer* records = RecordsLayer::getInstance();
    ASSERT_EQ(records->getParent(), layer);
    Node* board = records->getChildByTag(RecordsLayer::kTagBoard);
    EXPECT_FLOAT_EQ(board->getScale(), 1);
    EXPECT_EQ(text(board, RecordsLayer::kTagClassic), "10 845");
    EXPECT_EQ(text(board, RecordsLayer::kTagChallenge), "7");
    const char* scores[3] = {"3 000", "0", "123 456"};
    const char* stars[3] = {"5 / 60", "0 / 60", "1 / 60"};
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(text(board, RecordsLayer::kTagWorldScoreFirst + w), scores[w]) << "world " << w + 1;
        EXPECT_EQ(text(board, RecordsLayer::kTagWorldStarsFirst + w), stars[w]) << "world " << w + 1;
    }
    EXPECT_EQ(state->m_world, 0) << "reading the worlds keeps the current one";

    // While it is open the title's buttons do nothing.
    tap(kLeaderboard);
    tap(Vec2(360, 870));
    wait(1);
    EXPECT_NE(running<NewGameScene>(), nullptr);
    EXPECT_EQ(records->getParent(), layer);
}

TEST_F(DesktopHostCallsTest, records_close_by_button_and_by_back_key) {
    HostCalls::install(&m_host);
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "back key" : "close button");
        tap(kLeaderboard);
        wait(0.3f);
        RecordsLayer* records = RecordsLayer::getInstance();
        ASSERT_TRUE(records->isOpen());
        const int before = clicks();
        if (byKey) back();
        else tap(Vec2(360 - 300 + 550, 640 - 380 + 710));
        wait(0.3f);
        EXPECT_FALSE(records->isOpen());
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_FALSE(ExitLayer::getInstance()->isOpen()) << "the back key closed the records only";
    }
}

// With the silent answers (a host with no leaderboard call) the button leaves the title as it is.
TEST_F(DesktopHostCallsTest, leaderboard_without_a_host_opens_nothing) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tap(kLeaderboard);
    wait(0.3f);
    EXPECT_FALSE(RecordsLayer::getInstance()->isOpen());
}
