// The title, its popups (options, exit, records, rate) and the mode select at every screen
// shape: each brought up by taps where its buttons are drawn, read whole, its background or dim
// over the whole screen, and its buttons acting where they are drawn.
#include "shapes/ShapesFixture.h"

#include "play/GamePlayLayer.h"
#include "play/MenuLayer.h"
#include "progress/FileOperation.h"
#include "progress/LevelSelect.h"
#include "screens/ExitLayer.h"
#include "screens/NewGameLayer.h"
#include "screens/OptionLayer.h"
#include "screens/RateLayer.h"
#include "screens/RecordsLayer.h"
#include "screens/SelectModeLayer.h"
#include "support/RecordingHostCalls.h"

using namespace shapes;
using namespace stage;

namespace {

// Pictures of these screens meant to reach past the edges: the backgrounds, the dims, the
// turning overlays and the bottom strips (all cut from DotImageColor.png but the background).
const std::vector<std::string> kBackdrops = {"Background.jpg", "DotImageColor.png"};

// The one-item menu below `root` whose button shows `picture` (cut at `rect`, when given).
Menu* buttonShowing(Node* root, const std::string& picture, const Rect* rect = nullptr) {
    if (auto* menu = dynamic_cast<Menu*>(root))
        for (Node* child : menu->getChildren())
            if (auto* item = dynamic_cast<MenuItemSprite*>(child)) {
                auto* normal = dynamic_cast<Sprite*>(item->getNormalImage());
                if (normal && endsWith(pictureOf(normal), picture) &&
                    (!rect || normal->getTextureRect().equals(*rect)))
                    return menu;
            }
    for (Node* child : root->getChildren())
        if (Menu* found = buttonShowing(child, picture, rect)) return found;
    return nullptr;
}

// The node's box covers the whole screen (for a dim among other pictures of the same file).
void expectNodeCoversScreen(const Node* node) {
    ASSERT_NE(node, nullptr);
    const Size size = node->getContentSize();
    const Rect box = worldBox(node, Rect(0, 0, size.width, size.height));
    const Rect visible = Director::getInstance()->getVisibleRect();
    EXPECT_LE(box.getMinX(), visible.getMinX() + 0.5f);
    EXPECT_GE(box.getMaxX(), visible.getMaxX() - 0.5f);
    EXPECT_LE(box.getMinY(), visible.getMinY() + 0.5f);
    EXPECT_GE(box.getMaxY(), visible.getMaxY() - 0.5f);
}

// The exit and rate popups' boards are bands drawn across the screen, past both side edges.
void expectBandAcrossScreen(const std::string& picture) {
    const Rect band = boxOf(picture);
    const Rect visible = Director::getInstance()->getVisibleRect();
    EXPECT_LE(band.getMinX(), visible.getMinX() + 0.5f);
    EXPECT_GE(band.getMaxX(), visible.getMaxX() - 0.5f);
    EXPECT_GE(band.getMinY(), visible.getMinY() - 0.5f);
    EXPECT_LE(band.getMaxY(), visible.getMaxY() + 0.5f);
}

// Host answers as the desktop's: the leaderboard button opens the player's own records.
class RecordsHost : public RecordingHostCalls {
public:
    void openLeaderBoard() override {
        RecordingHostCalls::openLeaderBoard();
        RecordsLayer::showOnTitle();
    }
};

}  // namespace

class TitleShapes : public ShapesTest {
protected:
    // The title at the shape, its big buttons in place.
    NewGameLayer* title() {
        launchAt(GetParam());
        wait(2);
        auto* scene = dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene());
        return scene ? scene->getLayer() : nullptr;
    }
    // The mode select, reached by the title's PLAY button, its mode buttons in place.
    SelectModeLayer* modeSelect() {
        NewGameLayer* layer = title();
        if (!layer) return nullptr;
        tapNode(layer->getChildByTag(NewGameLayer::kTagPlay));
        wait(2.5f);
        auto* scene = dynamic_cast<SelectModeScene*>(Director::getInstance()->getRunningScene());
        return scene ? scene->getLayer() : nullptr;
    }
    static bool playing(int mode) {
        return dynamic_cast<GamePlayScene*>(Director::getInstance()->getRunningScene()) &&
               LevelSelect::getInstance()->m_mode == mode;
    }
};

TEST_P(TitleShapes, title_reads_whole) {
    ASSERT_NE(title(), nullptr);
    wait(2);
    expectAllOnScreen(kBackdrops);
    expectCoversScreen("Background.jpg");
}

// Options by its button where drawn; its dim over the whole screen; closed by its close button.
TEST_P(TitleShapes, options_read_whole_and_close_where_drawn) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tapNode(layer->getChildByTag(NewGameLayer::kTagOptions));
    wait(0.5f);
    OptionLayer* options = OptionLayer::getInstance();
    ASSERT_EQ(options->getParent(), layer);
    expectAllOnScreen(kBackdrops);
    expectNodeCoversScreen(options->getChildByTag(OptionLayer::kTagDim));
    tapNode(buttonShowing(options, "OptionCloseButton.png"));
    wait(0.3f);
    EXPECT_EQ(options->getParent(), nullptr);
}

// The exit popup by the back key; its no button where drawn closes it.
TEST_P(TitleShapes, exit_popup_reads_whole_and_no_closes_it_where_drawn) {
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    back();
    wait(1);
    ExitLayer* exitPopup = ExitLayer::getInstance();
    ASSERT_EQ(exitPopup->getParent(), layer);
    expectAllOnScreen({"Background.jpg", "DotImageColor.png", "ExitBoard.png"});
    expectBandAcrossScreen("ExitBoard.png");
    expectNodeCoversScreen(exitPopup->getChildByTag(ExitLayer::kTagDim));
    const Rect noRect(0, 0, 260, 100);
    tapNode(buttonShowing(exitPopup, "ExitButtons.png", &noRect));
    wait(0.3f);
    EXPECT_EQ(exitPopup->getParent(), nullptr);
}

// The records by the LEADERBOARD button where drawn (on a host without a leaderboard).
TEST_P(TitleShapes, records_read_whole_and_close_where_drawn) {
    RecordsHost host;
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tapNode(layer->getChildByTag(NewGameLayer::kTagLeaderboard));
    wait(0.5f);
    RecordsLayer* records = RecordsLayer::getInstance();
    ASSERT_EQ(records->getParent(), layer);
    expectAllOnScreen(kBackdrops);
    expectNodeCoversScreen(records->getChildByTag(RecordsLayer::kTagDim));
    tapNode(buttonShowing(records, "OptionCloseButton.png"));
    wait(0.3f);
    EXPECT_EQ(records->getParent(), nullptr);
}

// The rate popup by its button where drawn: yes opens the store page, later closes it.
TEST_P(TitleShapes, rate_popup_reads_whole_and_its_buttons_act_where_drawn) {
    RecordingHostCalls host;
    NewGameLayer* layer = title();
    ASSERT_NE(layer, nullptr);
    tapNode(layer->getChildByTag(NewGameLayer::kTagRate));
    wait(1);
    RateLayer* rate = RateLayer::getInstance();
    ASSERT_EQ(rate->getParent(), layer);
    expectAllOnScreen({"Background.jpg", "DotImageColor.png", "RateBoard.png"});
    expectBandAcrossScreen("RateBoard.png");
    expectNodeCoversScreen(rate->getChildByTag(RateLayer::kTagDim));
    const Rect yesRect(0, 0, 260, 100), laterRect(260, 0, 260, 100);
    tapNode(buttonShowing(rate, "RateButtons.png", &yesRect));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), std::string("url ") + RateLayer::kStoreLink), 1);
    tapNode(buttonShowing(rate, "RateButtons.png", &laterRect));
    wait(0.3f);
    EXPECT_EQ(rate->getParent(), nullptr);
}

// The mode select: read whole, the heading band at the top edge of the screen or past it.
TEST_P(TitleShapes, mode_select_reads_whole) {
    SelectModeLayer* select = modeSelect();
    ASSERT_NE(select, nullptr);
    expectAllOnScreen({"Background.jpg", "DotImageColor.png", "TitleSelectMode.jpg"});
    expectCoversScreen("Background.jpg");
    // The heading is a band along the top: it may run past the top edge (4:3 crops it there,
    // as it always has) and shows whole across and below. It stays near the top of the safe
    // rectangle: the screens' bands leave at most 16 points above it (16:10).
    const Rect heading = boxOf("TitleSelectMode.jpg");
    const Rect visible = Director::getInstance()->getVisibleRect(), safe = Director::getInstance()->getSafeRect();
    EXPECT_LE(safe.getMaxY() - heading.getMaxY(), 16.5f);
    EXPECT_GE(heading.getMinX(), visible.getMinX() - 0.5f);
    EXPECT_LE(heading.getMaxX(), visible.getMaxX() + 0.5f);
    EXPECT_GE(heading.getMinY(), safe.getMinY());
}

// CLASSIC and CHALLENGE start their game where they are drawn.
TEST_P(TitleShapes, mode_buttons_start_a_game_where_drawn) {
    struct Case { int tag, mode; };
    for (const Case c : {Case{SelectModeLayer::kTagClassic, 1}, Case{SelectModeLayer::kTagChallenge, 2}}) {
        SCOPED_TRACE(c.mode);
        SelectModeLayer* select = modeSelect();
        ASSERT_NE(select, nullptr);
        tapNode(select->getChildByTag(c.tag));
        frames(2);
        EXPECT_TRUE(playing(c.mode));
        appShutdown();
    }
}

// The mode select's back button where drawn returns to the title.
TEST_P(TitleShapes, mode_select_back_button_acts_where_drawn) {
    SelectModeLayer* select = modeSelect();
    ASSERT_NE(select, nullptr);
    tapNode(buttonShowing(select, "Buttons.png"));
    wait(1);
    EXPECT_NE(dynamic_cast<NewGameScene*>(Director::getInstance()->getRunningScene()), nullptr);
}

// The options opened from the pause menu dim the whole screen, though the play screen (the
// pause menu's parent) is scaled and placed for the shape.
TEST_P(TitleShapes, options_over_the_pause_menu_dim_the_whole_screen) {
    FileOperation::getInstance()->saveBool("sd_vantreolite_data_help_firstshow", false);
    setStartMode("classic");
    launchAt(GetParam());
    wait(5);
    back();                                        // the pause menu
    wait(1.1f);
    MenuLayer* menu = MenuLayer::getInstance();
    ASSERT_NE(menu->getParent(), nullptr);
    tapNode(menu->getChildByTag(MenuLayer::kTagOptions));
    wait(0.5f);
    OptionLayer* options = OptionLayer::getInstance();
    ASSERT_EQ(options->getParent(), menu);
    expectNodeCoversScreen(options->getChildByTag(OptionLayer::kTagDim));
}

INSTANTIATE_TEST_SUITE_P(EveryShape, TitleShapes, ::testing::ValuesIn(kShapes), shapeName);
