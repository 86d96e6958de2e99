// The Adventure screens and the results popup at every screen shape: the world select, the
// level grid with a large total, a won level's results and a lost Classic game's results, each
// brought up by taps where the buttons are drawn, read whole, covered edge to edge, and
// answering a tap on one of their buttons.
#include <string>
#include <vector>

#include "play/GamePlayLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/AdventureWorldLayer.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "services/Utils.h"
#include "shapes/ShapesFixture.h"
#include "support/NodeQueries.h"

using namespace shapes;
using namespace stage;

namespace {

template <class T>
T* running() {
    return dynamic_cast<T*>(Director::getInstance()->getRunningScene());
}

// The first one-item menu among a node's children whose normal picture is `picture` (cut at
// `cutY` when one is given).
Menu* menuOf(Node* parent, const std::string& picture, float cutY = -1) {
    for (Node* child : parent->getChildren()) {
        auto* menu = dynamic_cast<Menu*>(child);
        if (!menu || menu->getChildren().empty()) continue;
        auto* item = dynamic_cast<MenuItemSprite*>(menu->getChildren().front());
        if (!item) continue;
        auto* normal = dynamic_cast<Sprite*>(item->getNormalImage());
        if (!normal || !endsWith(pictureOf(normal), picture)) continue;
        if (cutY < 0 || normal->getTextureRect().origin.y == cutY) return menu;
    }
    return nullptr;
}

Rect contentBox(const Node* node) {
    return worldBox(node, Rect(0, 0, node->getContentSize().width, node->getContentSize().height));
}

// expectAllOnScreen over one popup's nodes only: the screen below it is another one's.
void expectAllOfNodeOnScreen(const Node* root, const std::vector<std::string>& skipped) {
    const Rect visible = Director::getInstance()->getVisibleRect(), safe = Director::getInstance()->getSafeRect();
    std::vector<Seen> seen;
    collect(root, 255, seen);
    EXPECT_FALSE(seen.empty()) << "nothing of the popup on screen";
    for (const Seen& s : seen) {
        bool skip = false;
        for (const std::string& tail : skipped) skip = skip || endsWith(s.what, tail);
        if (skip) continue;
        const Rect& area = s.text || s.button ? safe : visible;
        EXPECT_TRUE(inside(s.box, area)) << s << " is not inside (" << area.getMinX() << ", " << area.getMinY()
                                         << ") - (" << area.getMaxX() << ", " << area.getMaxY() << ")";
    }
}

// A node drawn over the whole screen (a dim or a tint), or across its whole width (a band).
void expectCovers(const Node* node, bool wholeHeight = true) {
    const Rect visible = Director::getInstance()->getVisibleRect();
    const Rect box = contentBox(node);
    EXPECT_LE(box.getMinX(), visible.getMinX() + 0.5f) << pictureOf(node);
    EXPECT_GE(box.getMaxX(), visible.getMaxX() - 0.5f) << pictureOf(node);
    if (!wholeHeight) return;
    EXPECT_LE(box.getMinY(), visible.getMinY() + 0.5f) << pictureOf(node);
    EXPECT_GE(box.getMaxY(), visible.getMaxY() - 0.5f) << pictureOf(node);
}

class ProgressShapes : public ShapesTest {
protected:
    void TearDown() override {
        clearSeedOverride();
        ShapesTest::TearDown();
    }

    // From the title to the world select, by its Adventure button.
    static AdventureWorldLayer* openWorlds() {
        wait(2.0f);  // the title's buttons have flown in
        NewGameScene* title = running<NewGameScene>();
        if (!title) return nullptr;
        tapNode(title->getLayer()->getChildByTag(NewGameLayer::kTagAdventure));
        wait(0.8f + 2.0f);  // the fade, then the worlds fly in
        AdventureWorldScene* worlds = running<AdventureWorldScene>();
        return worlds ? worlds->getLayer() : nullptr;
    }

    // Taps a button of the play screen where it is drawn.
    static void press(GamePlayLayer::Button button) {
        Sprite* sprite = GamePlayLayer::gamePlayLayer->m_controlButtons[button];
        ASSERT_NE(sprite, nullptr);
        tapNode(sprite, Vec2(sprite->getContentSize().width / 2, sprite->getContentSize().height / 2));
        frames(2);
    }
    static void piece(int turns, int shift) {
        for (int i = 0; i < turns; ++i) press(GamePlayLayer::kButtonRotateRight);
        for (int i = 0; i < (shift < 0 ? -shift : shift); ++i)
            press(shift < 0 ? GamePlayLayer::kButtonLeft : GamePlayLayer::kButtonRight);
        press(GamePlayLayer::kButtonDrop);
        wait(0.8f);
    }
    // The countdown of a first game, then its help closed with the back key.
    static void startFirstGame() {
        wait(5.0f);
        back();
        wait(0.5f);
    }
    static bool resultsUp() { return GameOverLayer::getInstance()->getParent() != nullptr; }

    static GameOverLayer* popup() { return GameOverLayer::getInstance(); }
    static Node* panelChild(int tag) { return popup()->m_panel->getChildByTag(tag); }
    static Sprite* dimmer() { return static_cast<Sprite*>(popup()->getChildByTag(1)); }
    static Sprite* board() { return support::spritesOf(popup()->m_panel, "GameOverBoard.png").front(); }

    // Until it slides in, the panel waits wholly beside the screen.
    static void expectPanelWaitsBeside() {
        const Rect band = contentBox(board());
        EXPECT_GE(band.getMinX(), Director::getInstance()->getVisibleRect().getMaxX() - 0.5f)
            << "the waiting panel's band from " << band.getMinX();
    }
    // The popup's own: its dim and the band of its board reach the edges, the rest is inside.
    static void expectResultsWhole() {
        expectAllOfNodeOnScreen(popup(), {"DotImageColor.png", "GameOverBoard.png"});
        expectCovers(dimmer());
        expectCovers(board(), false);
    }
};

// Before they fly in and after they fly out, the worlds wait wholly beside the screen.
TEST_P(ProgressShapes, worlds_wait_beside_the_screen) {
    launchAt(GetParam());
    AdventureWorldScene* scene = AdventureWorldScene::create();
    ASSERT_NE(scene, nullptr);
    Director::getInstance()->replaceScene(scene);
    frames(1);
    const Rect visible = Director::getInstance()->getVisibleRect();
    auto expectBeside = [&](const char* when) {
        for (float cut : {0.0f, 100.0f, 200.0f}) {
            Menu* world = menuOf(scene->getLayer(), "WorldButton.png", cut);
            ASSERT_NE(world, nullptr);
            const Rect box = contentBox(world->getChildren().front());
            EXPECT_TRUE(box.getMaxX() <= visible.getMinX() || box.getMinX() >= visible.getMaxX())
                << when << ": world " << cut / 100 + 1 << " at " << box.getMinX() << " - " << box.getMaxX();
        }
    };
    expectBeside("before they fly in");
    wait(2.0f);
    scene->getLayer()->animationOut();
    wait(1.0f);
    expectBeside("after they flew out");
}

TEST_P(ProgressShapes, world_select_reads_whole_and_opens_a_world) {
    launchAt(GetParam());
    AdventureWorldLayer* worlds = openWorlds();
    ASSERT_NE(worlds, nullptr);
    // The header runs to the top edge; at 4:3 the canvas's top 20 points of it are cut.
    expectAllOnScreen({"BackgroundBlack.jpg", "DotImageColor.png", "SelectWorldTitle.jpg"});
    expectCoversScreen("BackgroundBlack.jpg");
    const std::vector<Sprite*> dots = support::spritesOf(worlds, "DotImageColor.png");
    ASSERT_EQ(dots.size(), 3u);  // the tint, the turning square, the bottom bar
    expectCovers(dots[0]);
    expectCovers(dots[2], false);

    tapNode(menuOf(worlds, "WorldButton.png", 100));  // Pro
    wait(0.8f);
    ASSERT_NE(running<AdventureScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_world, 2);
}

TEST_P(ProgressShapes, level_grid_reads_whole_with_a_five_digit_total) {
    launchAt(GetParam());
    UserDefault* store = UserDefault::getInstance();
    const int scores[6] = {21000, 16000, 9000, 8000, 4321, 3000};  // 61321
    store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelcomplete1", 6);
    for (int n = 1; n <= 6; ++n) {
        store->setIntegerForKey(("sd_vantreolite_data_gameplay_adventure_levelscore1" + std::to_string(n)).c_str(),
                                scores[n - 1]);
        store->setIntegerForKey(("sd_vantreolite_data_gameplay_adventure_levelstar1" + std::to_string(n)).c_str(),
                                1 + n % 3);
    }
    AdventureWorldLayer* worlds = openWorlds();
    ASSERT_NE(worlds, nullptr);
    tapNode(menuOf(worlds, "WorldButton.png", 0));  // Amateur
    wait(0.8f);
    AdventureScene* scene = running<AdventureScene>();
    ASSERT_NE(scene, nullptr);
    AdventureLayer* grid = scene->getLayer();

    expectAllOnScreen({"BackgroundBlack.jpg", "DotImageColor.png", "AmatuerTitle.jpg"});
    expectCoversScreen("BackgroundBlack.jpg");
    const std::vector<Sprite*> dots = support::spritesOf(grid, "DotImageColor.png");
    ASSERT_EQ(dots.size(), 3u);  // the tint, the total strip, the bottom bar
    expectCovers(dots[0]);
    expectCovers(dots[2], false);

    Label* total = nullptr;
    for (Node* child : grid->getChildren())
        if (auto* label = dynamic_cast<Label*>(child)) total = label;
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->getString(), "Total Score: 61321");
    const Rect strip = contentBox(dots[1]), text = contentBox(total);
    EXPECT_TRUE(inside(text, strip)) << "\"" << total->getString() << "\" at " << text.getMinX() << " - "
                                     << text.getMaxX() << ", the strip " << strip.getMinX() << " - "
                                     << strip.getMaxX();
    EXPECT_GE(strip.getMaxX(), Director::getInstance()->getVisibleRect().getMaxX() - 0.5f) << "the strip's end";

    // The back button answers where it is drawn.
    Menu* back = menuOf(grid, "Buttons.png");
    ASSERT_NE(back, nullptr);
    auto* backItem = static_cast<MenuItemSprite*>(back->getChildren().front());
    auto* backPicture = static_cast<Sprite*>(backItem->getNormalImage());
    const Rect drawn = worldBox(backPicture, inkedLocal(backPicture));
    tap(Vec2(drawn.getMidX(), drawn.getMidY()));
    wait(0.8f + 2.0f);
    AdventureWorldScene* again = running<AdventureWorldScene>();
    ASSERT_NE(again, nullptr);
    tapNode(menuOf(again->getLayer(), "WorldButton.png", 0));  // Amateur once more
    wait(0.8f);
    ASSERT_NE(running<AdventureScene>(), nullptr);
    grid = running<AdventureScene>()->getLayer();

    Menu* level7 = nullptr;
    for (Node* child : grid->getChildren())
        if (auto* menu = dynamic_cast<Menu*>(child); menu && menu->getChildByTag(7)) level7 = menu;
    ASSERT_NE(level7, nullptr);
    ASSERT_TRUE(level7->isEnabled());
    tapNode(level7);
    frames(1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_level, 7);
}

// Amateur level 7 (down to the yellow line in 20 blocks) won with its second piece.
TEST_P(ProgressShapes, won_level_results_read_whole_and_close_to_the_title) {
    setSeedOverride(1);
    setStartMode("adventure:1:7");
    launchAt(GetParam());
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    startFirstGame();
    piece(0, -3);
    piece(1, 0);
    for (int i = 0; i < 120 && !resultsUp(); ++i) frames(1);
    ASSERT_TRUE(resultsUp()) << "the level was not over";
    expectPanelWaitsBeside();
    ASSERT_TRUE(panelChild(9)->isVisible()) << "the level was not won";
    wait(3.6f);  // the bonus line has come to rest on the score row
    Node* bonus = panelChild(21);
    ASSERT_TRUE(bonus->isVisible());
    ASSERT_GT(bonus->getOpacity(), 0);
    EXPECT_TRUE(inside(contentBox(bonus), Director::getInstance()->getSafeRect()))
        << "the bonus line at " << contentBox(bonus).getMinX() << " - " << contentBox(bonus).getMaxX();
    wait(4.0f);  // the bonus counted, every star in
    ASSERT_EQ(popup()->m_starsShown, 3);
    expectResultsWhole();

    Menu* close = menuOf(popup()->m_panel, "OptionCloseButton.png");
    tapNode(close);
    frames(1);
    EXPECT_EQ(popup()->getParent(), nullptr);
    EXPECT_NE(running<NewGameScene>(), nullptr);
}

// A Classic game dropped straight down until the well overflows.
TEST_P(ProgressShapes, lost_classic_results_read_whole_and_replay) {
    setSeedOverride(5);
    setStartMode("classic");
    launchAt(GetParam());
    GamePlayScene* game = running<GamePlayScene>();
    ASSERT_NE(game, nullptr);
    startFirstGame();
    for (int i = 0; i < 60 && !resultsUp(); ++i) {
        press(GamePlayLayer::kButtonDrop);
        wait(0.4f);
    }
    ASSERT_TRUE(resultsUp()) << "the well did not overflow";
    expectPanelWaitsBeside();
    ASSERT_TRUE(panelChild(8)->isVisible());
    wait(3.0f);
    expectResultsWhole();

    tapNode(panelChild(11));  // replay
    frames(1);
    EXPECT_EQ(popup()->getParent(), nullptr);
    GamePlayScene* again = running<GamePlayScene>();
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, game);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ProgressShapes, ::testing::ValuesIn(kShapes), shapeName);

}  // namespace
