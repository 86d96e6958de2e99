// The play screen's display: the score column and its stars against the target, the column's
// cap, the layer scale per screen shape, the optional panels and the landing guide.
#include "screen_fixture.h"

#include <climits>

#include "play/TextureManager.h"

using namespace stage;

namespace {

bool hasChild(Node* parent, int tag) { return parent->getChildByTag(tag) != nullptr; }

int blackStarsLeft(GamePlayLayer* play) {
    int n = 0;
    for (int tag = 1; tag <= 6; ++tag) n += hasChild(play->m_scorePanel, tag);
    return n;
}

int flyingStars(GamePlayLayer* play) {
    int n = 0;
    for (Node* child : play->getChildren()) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getTexture()) {
            const std::string& path = sprite->getTexture()->getPath();
            if (path.find("Star_Normal.png") != std::string::npos) ++n;
        }
    }
    return n;
}

}  // namespace

// No stored best (target 0): the first points fill the column and the stars come on three
// frames in a row.
TEST_F(PlayScreenTest, score_column_with_no_stored_best_fills_and_stars_come_on_three_frames) {
    GamePlayLayer* play = playing(classic);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_target, 0);
    EXPECT_EQ(play->m_scoreColumn->getScaleY(), 0);
    EXPECT_EQ(play->m_scoreColumn->getAnchorPoint(), Vec2(0.5f, 0));
    play->m_board->m_score = 10;
    frames(1);
    EXPECT_EQ(play->m_scoreColumn->getScaleY(), 227);
    EXPECT_EQ(play->m_starsShown, 1);
    EXPECT_EQ(play->m_scoreLabel->getString(), "10");
    frames(1);
    EXPECT_EQ(play->m_starsShown, 2);
    frames(1);
    EXPECT_EQ(play->m_starsShown, 3);
    EXPECT_EQ(flyingStars(play), 6);
    EXPECT_EQ(spritesOf(play->m_scorePanel, "gfx/Score_Column_Top.png").size(), 1u);
    EXPECT_EQ(blackStarsLeft(play), 6) << "the black stars go when the flying ones arrive";
    wait(1.2f);
    EXPECT_EQ(blackStarsLeft(play), 0);
    EXPECT_EQ(countAudio("effect", "sfx/star_1.ogg"), 3);
    EXPECT_EQ(countAudio("effect", "sfx/star_2.ogg"), 2);
    EXPECT_EQ(countAudio("effect", "sfx/star_3.ogg"), 1);
}

// Three-star score 300: stars at 100, 200 and 300, the column full at 300.
TEST_F(PlayScreenTest, score_column_and_stars_against_a_three_star_score) {
    GamePlayLayer* play = playing([](LevelSelect* s) { adventure(s, 2, 300, 0, 0, 0); });
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_target, 300);
    struct Step { int score; int stars; float column; int blackLeft; };
    const Step steps[] = {
        {99, 0, 74, 6},  {100, 1, 75, 5},  {199, 1, 150, 5},
        {200, 2, 151, 3}, {299, 2, 226, 3}, {300, 3, 227, 0}, {900, 3, 227, 0},
    };
    for (const Step& s : steps) {
        play->m_board->m_score = s.score;
        frames(1);
        EXPECT_EQ(play->m_starsShown, s.stars) << "score " << s.score;
        EXPECT_EQ(play->m_scoreColumn->getScaleY(), s.column) << "score " << s.score;
        wait(1.2f);
        EXPECT_EQ(blackStarsLeft(play), s.blackLeft) << "score " << s.score;
    }
    // The pass mark stands on the panel.
    bool passMark = false;
    for (Node* child : play->m_scorePanel->getChildren())
        if (auto* label = dynamic_cast<Label*>(child)) passMark |= label->getString() == "100";
    EXPECT_TRUE(passMark);
}

// Any stored best gives sane thresholds: two thirds of a best near the largest int are not an
// overflow, and a negative best counts as none.
TEST_F(PlayScreenTest, score_column_stars_hold_for_any_stored_best) {
    struct Case { int storedBest; int target; int score; int stars; };
    const Case cases[] = {
        {1500000000, 1500000000, 600000000, 1},
        {INT_MAX, INT_MAX, 800000000, 1},
        {INT_MAX, INT_MAX, 1431655764, 2},
        {-2000000000, 0, 10, 3},
    };
    for (const Case& c : cases) {
        stage::UserDefault::getInstance()->setIntegerForKey("sd_vantreolite_data_gameplay_classic", c.storedBest);
        GamePlayLayer* play = playing(classic);
        ASSERT_NE(play, nullptr);
        EXPECT_EQ(play->m_target, c.target) << c.storedBest;
        play->m_board->m_score = c.score;
        frames(4);
        EXPECT_EQ(play->m_starsShown, c.stars) << "best " << c.storedBest << ", score " << c.score;
    }
}

TEST_F(PlayScreenTest, column_cap_comes_at_a_score_of_2) {
    GamePlayLayer* play = playing([](LevelSelect* s) { adventure(s, 2, 3000, 0, 0, 0); });
    ASSERT_NE(play, nullptr);
    frames(1);
    EXPECT_EQ(play->m_scoreLabel->getString(), "0");
    play->m_board->m_score = 1;
    frames(1);
    EXPECT_EQ(play->m_scoreLabel->getString(), "1");
    EXPECT_FALSE(play->m_columnCapShown);
    EXPECT_TRUE(spritesOf(play->m_scorePanel, "gfx/ScoreInBottom.png").empty());
    play->m_board->m_score = 2;
    frames(1);
    EXPECT_TRUE(play->m_columnCapShown);
    EXPECT_EQ(spritesOf(play->m_scorePanel, "gfx/ScoreInBottom.png").size(), 1u);
    play->m_board->m_score = 40;
    frames(2);
    EXPECT_EQ(spritesOf(play->m_scorePanel, "gfx/ScoreInBottom.png").size(), 1u) << "added once";
}

// The layer scale and background scale for the screen shapes from 4:3 to 16:9. A near-square
// screen lays out as 4:3; there the background (0 below) grows past its 1.5 to cover the sides.
TEST_F(PlayScreenTest, layer_scale_follows_the_screen_shape) {
    struct Case { int w, h; float layer, background; };
    const Case cases[] = {
        {720, 1280, 1, 1.1f},  {1080, 1920, 1, 1.1f},    {480, 800, 0.92f, 1.1f}, {640, 960, 0.85f, 1.3f},
        {800, 1280, 0.85f, 1.3f}, {768, 1024, 0.76f, 1.5f}, {600, 1024, 0.92f, 1.1f}, {1000, 1000, 0.76f, 0},
    };
    for (const Case& c : cases) {
        GamePlayLayer* play = newGame(classic, false, c.w, c.h);
        ASSERT_NE(play, nullptr);
        EXPECT_FLOAT_EQ(play->getScaleX(), c.layer) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(play->getScaleY(), c.layer) << c.w << "x" << c.h;
        if (c.background > 0) {
            EXPECT_FLOAT_EQ(play->m_background->getScale(), c.background) << c.w << "x" << c.h;
        } else {
            EXPECT_GT(play->m_background->getScale(), 1.5f) << c.w << "x" << c.h;
        }
        // Scaled about the centre: the centre stays where it was.
        const Vec2 centre = play->convertToWorldSpace(Vec2(360, 640));
        EXPECT_NEAR(centre.x, 360, 0.01f);
        EXPECT_NEAR(centre.y, 640, 0.01f);
    }
}

// Where the layer is drawn is what its placement says, point for point, so that tools can turn
// a point of the play screen into a point of the screen. On screens taller than 16:9 (with or
// without insets) the canvas's bottom edge sits on the safe rectangle's bottom edge, and the
// background still reaches every edge of the screen.
TEST_F(PlayScreenTest, placement_maps_layer_points_where_they_are_drawn) {
    struct Case { int w, h; float insetTop, insetBottom; float scale; bool standsOnSafeBottom; };
    const Case cases[] = {
        {720, 1280, 0, 0, 1, false},     {768, 1024, 0, 0, 0.76f, false}, {480, 800, 0, 0, 0.92f, false},
        {1080, 2400, 0, 0, 1, true},     {1170, 2532, 141, 102, 1, true}, {1768, 2208, 0, 0, 0.76f, false},
        {1200, 1200, 0, 0, 0.76f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        GLView::getInstance()->setSafeAreaInsets(0, c.insetTop, 0, c.insetBottom);
        GamePlayLayer* play = newGame(classic, false, c.w, c.h);
        ASSERT_NE(play, nullptr);
        const Rect safe = Director::getInstance()->getSafeRect();
        const PlayPlacement placement = GamePlayLayer::placementFor(Utils::getInstace()->getRatio(), safe);
        EXPECT_FLOAT_EQ(placement.scale, c.scale);
        for (const Vec2& p : {Vec2(0, 0), Vec2(100, 90), Vec2(610, 250), Vec2(120, 1120), Vec2(720, 1280)}) {
            const Vec2 drawn = play->convertToWorldSpace(p), mapped = placement.shown(p);
            EXPECT_NEAR(drawn.x, mapped.x, 0.01f) << p.x << ", " << p.y;
            EXPECT_NEAR(drawn.y, mapped.y, 0.01f) << p.x << ", " << p.y;
        }
        const float canvasBottom = play->convertToWorldSpace(Vec2(360, 0)).y;
        if (c.standsOnSafeBottom) {
            EXPECT_LT(safe.getMinY(), 0);
            EXPECT_NEAR(canvasBottom, safe.getMinY(), 0.01f);
        } else {
            EXPECT_EQ(placement.drop, 0);
        }
        // The background reaches every edge of the screen.
        const Rect visible = Director::getInstance()->getVisibleRect();
        const Size size = play->m_background->getContentSize();
        const Vec2 low = play->m_background->convertToWorldSpace(Vec2(0, 0));
        const Vec2 high = play->m_background->convertToWorldSpace(Vec2(size.width, size.height));
        EXPECT_LE(low.x, visible.getMinX() + 0.01f);
        EXPECT_LE(low.y, visible.getMinY() + 0.01f);
        EXPECT_GE(high.x, visible.getMaxX() - 0.01f);
        EXPECT_GE(high.y, visible.getMaxY() - 0.01f);
    }
    GLView::getInstance()->setSafeAreaInsets(0, 0, 0, 0);
}

TEST_F(PlayScreenTest, panels_by_mode) {
    // Classic: speed label moved up, no clock, no bars.
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getChildByTag(GamePlayLayer::kTagSpeedLabel)->getPositionY(), 475);
    EXPECT_EQ(labelByTag(play, GamePlayLayer::kTagSpeedLabel)->getString(), "Speed: 1");
    EXPECT_FALSE(hasChild(play, GamePlayLayer::kTagClockText));
    EXPECT_FALSE(hasChild(play, GamePlayLayer::kTagRisingBar));
    EXPECT_FALSE(hasChild(play, GamePlayLayer::kTagBlocksLeft));

    // Challenge: clock and rising-row bar, which shrinks as the next row nears.
    play = newGame(challenge);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getChildByTag(GamePlayLayer::kTagSpeedLabel)->getPositionY(), 365);
    EXPECT_TRUE(hasChild(play, GamePlayLayer::kTagClockText));
    Node* bar = play->getChildByTag(GamePlayLayer::kTagRisingBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getScaleX(), 435);
    EXPECT_EQ(play->m_newRowCountdown, 20) << "the first row rises after a full period";
    wait(4.7f + 10);
    EXPECT_NEAR(bar->getScaleX(), 435 * play->m_newRowCountdown / 20, 1e-3f);
    EXPECT_NEAR(bar->getScaleX(), 435.0f / 2, 435.0f / 20);

    // Block-limited level: the counter, one lower once play starts.
    play = newGame([](LevelSelect* s) { adventure(s, 3, 300, 0, 12, 0); });
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(labelByTag(play, GamePlayLayer::kTagBlocksLeft)->getString(), "12");
    EXPECT_EQ(play->m_blocksLeft, 12);
    wait(4.7f);
    EXPECT_EQ(labelByTag(play, GamePlayLayer::kTagBlocksLeft)->getString(), "11");
}

// The first row rises after a full period (25 s in Adventure; a level with rising rows but no
// clock, so the game runs long enough): everything in the well moves up one row and the new
// bottom row has a gap.
TEST_F(PlayScreenTest, rising_row_arrives_after_a_period_of_play) {
    GamePlayLayer* play = playing([](LevelSelect* s) {
        adventure(s, 5, 300, 0, 0, 0);
        s->m_risingRows = true;
    });
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->m_newRowPeriod, 25);
    GorvelBoard* board = play->m_board;
    wait(24.5f);
    Brick* before[10];
    for (int c = 0; c < 10; ++c) before[c] = board->m_cells[0][c];
    wait(1);
    int placed = 0;
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(board->m_cells[1][c], before[c]) << "column " << c;
        placed += board->m_cells[0][c] != nullptr;
    }
    EXPECT_GE(placed, 1);
    EXPECT_LE(placed, 9);
    EXPECT_GT(play->m_newRowCountdown, 24);
    EXPECT_NEAR(play->getChildByTag(GamePlayLayer::kTagRisingBar)->getScaleX(),
                435 * play->m_newRowCountdown / 25, 1e-3f);
}

TEST_F(PlayScreenTest, adventure_hints_on_amateur_levels_only) {
    struct Case { int world, level; size_t hints; };
    const Case cases[] = {{1, 1, 1}, {1, 2, 0}, {1, 20, 2}, {2, 1, 0}};
    for (const Case& c : cases) {
        GamePlayLayer* play = newGame([&c](LevelSelect* s) {
            adventure(s, c.level, 300, 0, 0, 0);
            s->m_world = c.world;
        });
        ASSERT_NE(play, nullptr);
        size_t hints = 0;
        for (int i = 1; i <= 6; ++i) hints += spritesOf(play, "gfx/Hint" + std::to_string(i) + ".png").size();
        EXPECT_EQ(hints, c.hints) << "world " << c.world << " level " << c.level;
    }
}

TEST_F(PlayScreenTest, landing_guide_is_hidden_until_play_and_parked_by_reset) {
    GamePlayLayer* play = newGame(classic);
    ASSERT_NE(play, nullptr);
    for (Sprite* guide : play->m_guideSprites) {
        EXPECT_FALSE(guide->isVisible());
        EXPECT_EQ(guide->getPosition(), Vec2(-100, -100));
        EXPECT_EQ(guide->getOpacity(), 80);
        EXPECT_EQ(guide->getZOrder(), 3);
    }
    Texture2D* texture = TextureManager::getInstance()->brickTexture(4);
    ASSERT_NE(texture, nullptr);
    play->setGlowTexture(texture);
    for (Sprite* guide : play->m_guideSprites) EXPECT_EQ(guide->getTexture(), texture);
    play->m_guideSprites[2]->setPosition(10, 10);
    play->resetGlow();
    EXPECT_EQ(play->m_guideSprites[2]->getPosition(), Vec2(-100, -100));
}

TEST_F(PlayScreenTest, preview_shows_the_next_piece) {
    GamePlayLayer* play = playing(classic);
    ASSERT_NE(play, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(play->m_preview->getTexture(), TextureManager::getInstance()->nextTexture(play->m_board->m_nextType));
        tap(onScreen(play, Vec2(610, 250)));
        frames(2);
    }
}
