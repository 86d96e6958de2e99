// The world select screen and the level grid: paths, locks, stars, totals and screen shapes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "play/GamePlayLayer.h"
#include "progress/AdventureLayer.h"
#include "progress/AdventureWorldLayer.h"
#include "progress/GameOverLayer.h"
#include "progress/LevelSelect.h"
#include "screens/NewGameLayer.h"
#include "support/ScreensFixture.h"

using namespace stage;

namespace {

// The helpers find nodes in the running scene by type and tag, so apart from openGrid they are of
// use only while the grid is on screen.
class AdventureTest : public ScreensTest {
protected:
    // The world is set before the scene is created, as the grid is built for the current world.
    // The frame lets the replacement take effect, so that running<AdventureScene>() finds the new
    // grid.
    static void openGrid(int world) {
        LevelSelect::getInstance()->m_world = world;
        Director::getInstance()->replaceScene(AdventureScene::create());
        frames(1);
    }
    // The level menus of the grid, by level number.
    static Menu* levelMenu(int level) {
        // Gives null when another scene is running or no menu holds that level. Each level has a
        // menu of its own, whose item carries the level number as its tag.
        AdventureScene* scene = running<AdventureScene>();
        if (!scene) return nullptr;
        for (Node* child : scene->getLayer()->getChildren()) {
            auto* menu = dynamic_cast<Menu*>(child);
            if (menu && menu->getChildByTag(level)) return menu;
        }
        return nullptr;
    }
    static std::string totalText() {
        // Takes the first label that is a direct child of the layer, so a label added ahead of the
        // total would be read in its place.
        for (Node* child : running<AdventureScene>()->getLayer()->getChildren())
            if (auto* label = dynamic_cast<Label*>(child)) return label->getString();
        return "";
    }
    static int openLevels() {
        int open = 0;
        // A level counts as open when its menu is enabled. All twenty menus must exist, since the
        // result of levelMenu is used directly.
        for (int n = 1; n <= 20; ++n) open += levelMenu(n)->isEnabled() ? 1 : 0;
        return open;
    }
};

TEST_F(AdventureTest, title_to_world_select_to_grid_to_a_level) {
    launch();
    wait(2.0f);  // the title's buttons have flown in
    tap(Vec2(360, 755));
    wait(0.8f);
    ASSERT_NE(running<AdventureWorldScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_mode, 3);
    wait(2.0f);  // the worlds have flown in
    tap(Vec2(360, 645));  // Pro
    wait(0.8f);
    ASSERT_NE(running<AdventureScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_world, 2);
    EXPECT_EQ(totalText(), "Total Score: 0");

    // The count is taken before the tap, so the check sees only the click this tap adds.
    int before = clicks();
    tap(Vec2(120, 960));  // level 1
    frames(1);
    EXPECT_EQ(clicks(), before + 1);
    ASSERT_NE(running<GamePlayScene>(), nullptr);
    EXPECT_EQ(LevelSelect::getInstance()->m_level, 1);
    EXPECT_EQ(LevelSelect::getInstance()->m_missionText, "Get 100 points in 50 seconds");
}

TEST_F(AdventureTest, fresh_world_opens_level_one_only_and_locked_levels_ignore_taps) {
    launch();
    openGrid(1);
    EXPECT_EQ(openLevels(), 1);
    tap(Vec2(280, 960));  // level 2, locked
    frames(1);
    EXPECT_NE(running<AdventureScene>(), nullptr);
}

TEST_F(AdventureTest, winning_level_five_after_one_to_four_opens_six) {
    launch();
    LevelSelect* select = LevelSelect::getInstance();
    select->m_world = 3;
    select->setMode(3);
    // With 4 levels complete, level 5 is the highest open one, so winning it is what should open
    // the sixth.
    select->saveLevelComplete(4);
    // Win level 5 through the results popup, as the play screen hands it over.
    select->setLevel(5);
    GameOverLayer* popup = GameOverLayer::getInstance();
    // The popup is a shared instance, so its results are filled in before reset(1), which here
    // records the win: completion goes from 4 to 5 and 900 becomes the score of level 5.
    popup->m_bestScore = 0;
    popup->m_remain = 0;
    popup->m_finalScore = 900;
    popup->reset(1);
    openGrid(3);
    EXPECT_EQ(openLevels(), 6);
    EXPECT_EQ(totalText(), "Total Score: 900");
    // Another world is untouched.
    openGrid(1);
    EXPECT_EQ(openLevels(), 1);
}

// Stored values the game cannot have written: the grid shows the nearest valid ones, a locked
// level no stars, and a total that holds at the largest int.
TEST_F(AdventureTest, grid_shows_stored_values_out_of_range_as_the_nearest_valid_ones) {
    struct Case { int complete; int star1; int star5; int open; int shown1; int shown5; };
    // The open count is the completion brought into 0 to 20, plus one, with 20 as the limit: -1
    // gives 1, 4 gives 5 and 99 gives 20. Stars are brought into 0 to 3, but level 5 shows none
    // while locked, so a stored 99 shows 0 in the second row and 3 in the fourth.
    const Case cases[] = {
        {-1, 2, 0, 1, 2, 0},
        {INT_MIN, 99, 99, 1, 3, 0},
        {0, -4, 3, 1, 0, 0},
        {4, 99, 99, 5, 3, 3},
        {99, 1, 2, 20, 1, 2},
    };
    // A star counts as lit when its sprite is cut from the texture at (30, 60), so moving that
    // picture in the texture means changing the numbers here.
    auto litStars = [](int level) {
        int lit = 0;
        auto* item = static_cast<MenuItemSprite*>(levelMenu(level)->getChildByTag(level));
        for (Node* child : item->getNormalImage()->getChildren())
            if (auto* mark = dynamic_cast<Sprite*>(child))
                lit += mark->getTextureRect().origin.x == 30 && mark->getTextureRect().origin.y == 60;
        return lit;
    };
    launch();
    UserDefault* store = UserDefault::getInstance();
    for (const Case& c : cases) {
        store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelcomplete1", c.complete);
        store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelstar11", c.star1);
        // The digits are world 1 and level 5, not level 15.
        store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelstar15", c.star5);
        // The grid is opened anew for each row so that it is built from the values just stored.
        openGrid(1);
        EXPECT_EQ(openLevels(), c.open) << "completion " << c.complete;
        EXPECT_EQ(litStars(1), c.shown1) << "completion " << c.complete << ", stars " << c.star1;
        EXPECT_EQ(litStars(5), c.shown5) << "completion " << c.complete << ", stars " << c.star5;
    }
    // Two scores of INT_MAX would overflow a plain int sum, and the negative one must count as 0
    // and not pull the total back below the limit.
    store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelscore11", INT_MAX);
    store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelscore12", INT_MAX);
    store->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelscore13", -2000000000);
    openGrid(1);
    EXPECT_EQ(totalText(), "Total Score: 2147483647");
}

TEST_F(AdventureTest, back_keys_lead_from_grid_to_worlds_to_title) {
    launch();
    openGrid(1);
    back();
    wait(0.8f);
    EXPECT_NE(running<AdventureWorldScene>(), nullptr);
    back();
    wait(0.8f);
    EXPECT_NE(running<NewGameScene>(), nullptr);
}

// A node's content box in design points.
Rect boxOf(const Node* node) {
    const Size size = node->getContentSize();
    // Converts two opposite corners to world space. Taking the smaller coordinates and the
    // absolute differences keeps the box valid for a node with a negative scale, whose corners
    // swap sides.
    const Vec2 a = node->convertToWorldSpace(Vec2(0, 0)), b = node->convertToWorldSpace(Vec2(size.width, size.height));
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// A screen size with the scale and position that the menu of level 1 must get on it.
struct ShapeCase {
    int w, h;
    float scale;
    Vec2 level1;
};

class AdventureShapeTest : public AdventureTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(AdventureShapeTest, grid_follows_the_shape_of_the_screen) {
    const ShapeCase& c = GetParam();
    launch(c.w, c.h);
    openGrid(1);
    Menu* first = levelMenu(1);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->getScale(), c.scale);
    EXPECT_FLOAT_EQ(first->getPositionX(), c.level1.x);
    EXPECT_FLOAT_EQ(first->getPositionY(), c.level1.y);
}

// Totals of any length stand inside the strip, and neither runs into the back button; the totals
// the strip was made for (up to three digits) leave it as it was.
TEST_P(AdventureShapeTest, total_stands_inside_its_strip_clear_of_the_back_button) {
    const ShapeCase& shape = GetParam();
    launch(shape.w, shape.h);
    const int totals[] = {0, 150, 999, 1000, 12345, 123456, 9999999, INT_MAX};
    for (int value : totals) {
        SCOPED_TRACE(value);
        // Only level 1 of world 1 has a score, so the total shown equals this value.
        UserDefault::getInstance()->setIntegerForKey("sd_vantreolite_data_gameplay_adventure_levelscore11", value);
        openGrid(1);
        AdventureLayer* grid = running<AdventureScene>()->getLayer();
        Label* total = nullptr;
        for (Node* child : grid->getChildren())
            if (auto* label = dynamic_cast<Label*>(child)) total = label;
        ASSERT_NE(total, nullptr);
        ASSERT_EQ(total->getString(), "Total Score: " + std::to_string(value));
        // The sprites share one picture and are told apart only by their order, so the count is
        // checked before the strip is taken by index.
        const std::vector<Sprite*> dots = spritesOf(grid, "DotImageColor.png");
        ASSERT_EQ(dots.size(), 3u);  // the tint, the strip, the bottom bar
        Sprite* strip = dots[1];
        Node* back = nullptr;
        for (Node* child : grid->getChildren()) {
            auto* menu = dynamic_cast<Menu*>(child);
            // The back button is recognised by its picture: the menu's first item must hold a
            // sprite from Buttons.png. A menu with no children would break the call to front().
            auto* item = menu ? dynamic_cast<MenuItemSprite*>(menu->getChildren().front()) : nullptr;
            if (item && !spritesOf(item, "Buttons.png").empty()) back = item;
        }
        ASSERT_NE(back, nullptr);

        // All three boxes are in the same world space, so their edges can be compared directly
        // even when the nodes have different parents or scales.
        const Rect text = boxOf(total), band = boxOf(strip), button = boxOf(back);
        EXPECT_GE(text.getMinX(), band.getMinX() + 4) << "the label from " << text.getMinX() << ", the strip from "
                                                      << band.getMinX();
        EXPECT_LE(text.getMaxX(), band.getMaxX());
        EXPECT_GE(band.getMinX(), button.getMaxX()) << "the strip from " << band.getMinX() << ", the back button to "
                                                    << button.getMaxX();
        // Up to three digits the strip must keep its scale of exactly 400. Longer totals may
        // change it, as long as the bounds above hold.
        if (value <= 999) {
            EXPECT_FLOAT_EQ(strip->getScaleX(), 400);
        }
    }
}

// Both TEST_P tests run on each shape. The first two share one layout, with level 1 at the point
// the tap tests use, while the relatively wider 640x960 and 768x1024 shrink the menus to 0.93 and
// 0.9.
INSTANTIATE_TEST_SUITE_P(Shapes, AdventureShapeTest,
                         ::testing::Values(ShapeCase{720, 1280, 1, Vec2(120, 960)},
                                           ShapeCase{480, 800, 1, Vec2(120, 960)},
                                           ShapeCase{640, 960, 0.93f, Vec2(110, 880)},
                                           ShapeCase{768, 1024, 0.9f, Vec2(90, 810)}));

}  // namespace
