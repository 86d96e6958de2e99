// Menus without a mouse: the arrows move a visible focus between the buttons of the title,
// mode select and Adventure screens and of their popups, and Enter presses the focused one,
// all the way into a game.
#include "support/ScreensFixture.h"

#include <algorithm>

#include "platform/KeyFocus.h"
#include "play/GamePlayLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/AdventureWorldLayer.h"
#include "progress/LevelSelect.h"
#include "screens/ExitLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "screens/SelectModeLayer.h"

using namespace stage;

namespace {

bool press(Key key) {
    KeypadDispatcher* keypad = Director::getInstance()->getKeypadDispatcher();
    const bool used = keypad->dispatchKeyPressed(key);
    keypad->dispatchKeyReleased(key);
    return used;
}

bool under(const Node* node, const Node* root) {
    for (; node; node = node->getParent())
        if (node == root) return true;
    return false;
}

// The one button that shows the focus frame under root (null when none or several do).
MenuItem* highlighted(Node* root) {
    MenuItem* found = nullptr;
    int count = 0;
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (Node* frame = n->getChildByTag(KeyFocus::kTagHighlight)) {
            if (frame->isVisible() && dynamic_cast<MenuItem*>(n)) {
                found = static_cast<MenuItem*>(n);
                ++count;
            }
        }
        for (Node* c : n->getChildren()) stack.push_back(c);
    }
    return count == 1 ? found : nullptr;
}

// The item of a one-item menu.
MenuItem* itemOf(Node* menu) {
    if (!menu || menu->getChildren().empty()) return nullptr;
    return dynamic_cast<MenuItem*>(menu->getChildren().front());
}

}  // namespace

class KeyFocusTest : public ScreensTest {
protected:
    NewGameLayer* title() {
        launch();
        wait(2);
        NewGameScene* scene = running<NewGameScene>();
        return scene ? scene->getLayer() : nullptr;
    }
};

TEST_F(KeyFocusTest, enter_on_the_title_and_on_mode_select_starts_a_classic_game) {
    ASSERT_NE(title(), nullptr);
    EXPECT_TRUE(press(Key::Enter));                // the focus rests on the play button
    EXPECT_EQ(clicks(), 1);
    wait(1);
    ASSERT_NE(running<SelectModeScene>(), nullptr);
    wait(1.3f);
    EXPECT_TRUE(press(Key::Space));                // Classic comes first
    frames(2);
    GamePlayScene* game = running<GamePlayScene>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_mode, 1);
    EXPECT_TRUE(LevelSelect::getInstance()->m_speedUp);
}

TEST_F(KeyFocusTest, arrows_show_then_move_the_highlight_down_the_title) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    MenuItem* play = itemOf(layer->getChildByTag(NewGameLayer::kTagPlay));
    MenuItem* adventure = itemOf(layer->getChildByTag(NewGameLayer::kTagAdventure));
    MenuItem* leaderboard = itemOf(layer->getChildByTag(NewGameLayer::kTagLeaderboard));
    MenuItem* rate = itemOf(layer->getChildByTag(NewGameLayer::kTagRate));
    ASSERT_TRUE(play && adventure && leaderboard && rate);
    EXPECT_EQ(highlighted(layer), nullptr) << "no frame before the first key";

    struct Step { Key key; MenuItem* expected; };
    const Step steps[] = {
        {Key::Down, play},                         // the first arrow only shows the focus
        {Key::Down, adventure}, {Key::PadDown, leaderboard}, {Key::Up, adventure},
        {Key::Up, play}, {Key::Up, play},          // nothing above: it stays
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(press(s.key));
        EXPECT_EQ(highlighted(layer), s.expected);
        EXPECT_TRUE(s.expected->isSelected()) << "it shows its pressed picture";
    }
    for (int i = 0; i < 4; ++i) press(Key::Down);  // options, then the small buttons below
    MenuItem* bottom = highlighted(layer);
    ASSERT_NE(bottom, nullptr);
    EXPECT_LT(KeyFocus::centre(bottom).y, 300);
    press(Key::Left);
    EXPECT_EQ(highlighted(layer), rate);
    EXPECT_FALSE(play->isSelected()) << "the old focus let go";
    EXPECT_EQ(clicks(), 0) << "moving presses nothing";
}

TEST_F(KeyFocusTest, enter_presses_the_focused_button_into_an_adventure_level) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    press(Key::Down);
    press(Key::Down);
    press(Key::Enter);                             // Adventure
    wait(1);
    AdventureWorldScene* worlds = running<AdventureWorldScene>();
    ASSERT_NE(worlds, nullptr);
    wait(1.5f);                                    // the world buttons fly in
    press(Key::Down);
    press(Key::Down);                              // Amateur, then Pro
    press(Key::Enter);
    EXPECT_EQ(LevelSelect::getInstance()->m_world, 2);
    wait(1);
    AdventureScene* grid = running<AdventureScene>();
    ASSERT_NE(grid, nullptr);
    // A fresh world: only level 1 and the back button take the focus; locked levels do not.
    const std::vector<MenuItem*> buttons = KeyFocus::buttons(grid->getLayer());
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons.front()->getTag(), 1);
    press(Key::Right);
    press(Key::Right);                             // level 2 is locked: the focus stays
    EXPECT_EQ(highlighted(grid->getLayer()), buttons.front());
    press(Key::Enter);
    frames(2);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_level, 1);
}

TEST_F(KeyFocusTest, the_focus_moves_into_an_open_popup_and_escape_stays_the_back_key) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    for (int i = 0; i < 4; ++i) press(Key::Down);  // show, then down to the options button
    ASSERT_EQ(highlighted(layer), itemOf(layer->getChildByTag(NewGameLayer::kTagOptions)));
    press(Key::Enter);
    OptionLayer* options = OptionLayer::getInstance();
    ASSERT_TRUE(options->isOpen());
    wait(1.2f);
    press(Key::Down);
    MenuItem* inPopup = highlighted(layer);
    ASSERT_NE(inPopup, nullptr);
    EXPECT_TRUE(under(inPopup, options)) << "the focus went into the popup";
    for (int i = 0; i < 12; ++i) {
        press(Key::Tab);
        MenuItem* now = highlighted(layer);
        ASSERT_NE(now, nullptr);
        EXPECT_TRUE(under(now, options)) << "Tab cycles within the popup";
    }
    EXPECT_FALSE(press(Key::Escape)) << "not used by the screen: the host makes it the back key";
    back();
    wait(1.5f);
    EXPECT_FALSE(options->isOpen());
    press(Key::Down);
    MenuItem* back = highlighted(layer);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(under(back, layer) && !under(back, options)) << "back on the title's own buttons";
}

TEST_F(KeyFocusTest, exit_popup_no_button_by_keys_closes_it) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    back();                                        // the exit popup
    ExitLayer* exitPopup = ExitLayer::getInstance();
    ASSERT_TRUE(exitPopup->isOpen());
    wait(1.5f);
    press(Key::Right);                             // shows the focus in the popup
    MenuItem* first = highlighted(layer);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(under(first, exitPopup));
    press(Key::Left);
    press(Key::Left);                              // to "no", which stands on the left
    MenuItem* no = highlighted(layer);
    ASSERT_NE(no, nullptr);
    EXPECT_LT(KeyFocus::centre(no).x, 360);
    press(Key::Enter);
    wait(1.5f);
    EXPECT_FALSE(exitPopup->isOpen());
    EXPECT_FALSE(Director::getInstance()->isEnded());
    EXPECT_EQ(highlighted(exitPopup), nullptr) << "no frame left behind on the closed popup";
}

TEST_F(KeyFocusTest, mode_select_back_by_focus_returns_to_the_title) {
    ASSERT_NE(title(), nullptr);
    press(Key::Enter);
    wait(1);
    SelectModeScene* select = running<SelectModeScene>();
    ASSERT_NE(select, nullptr);
    wait(1.3f);
    const std::vector<MenuItem*> buttons = KeyFocus::buttons(select->getLayer());
    ASSERT_EQ(buttons.size(), 3u);                 // Classic, Challenge, back
    press(Key::Down);                              // show on Classic
    press(Key::Down);                              // Challenge
    press(Key::Left);                              // back, low on the left
    EXPECT_EQ(highlighted(select->getLayer()), buttons[2]);
    press(Key::Enter);
    wait(1);
    EXPECT_NE(running<NewGameScene>(), nullptr);
}
