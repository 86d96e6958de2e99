// Utilities: divisor, screen shape, bounded random numbers, buttons, level numbers, the star.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/stage.h"
#include "services/Utils.h"

using namespace stage;

namespace {

// Pins down what the helpers in Utils return, with tables of inputs and expected results that
// include odd results callers may rely on. Before each test the fixture makes a new data folder
// and fetches the Utils object through which the helpers are called. The view, the director and
// the lrand48 generator are shared by the whole process, so a test that depends on one sets its
// frame size or seed first. Tests that build nodes inspect the resulting tree, and the star test
// also steps the main loop frame by frame.
class UtilsTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array, and setenv
    // copies the finished path before the array goes out of scope. The variable is set before
    // getInstace, so code reached from there already sees this test's folder.
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-utils-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        setenv("QUORRIN_DATA_DIR", pattern, 1);
        u = Utils::getInstace();
    }
    Utils* u = nullptr;
};

// A handler target for the button.
class Target : public Ref {
public:
    void pressed(Ref* sender) {
        ++presses;
        last = sender;
    }
    int presses = 0;
    Ref* last = nullptr;
};

// Comparing bit patterns leaves no tolerance: 1.777f and the float nearest 16/9 count as
// different.
uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

}  // namespace

TEST_F(UtilsTest, find_bcnn) {
    struct Case {
        int a, b, want;
    };
    // Zero and negative inputs give 1, even for -6 and 9, which share the divisor 3.
    const Case cases[] = {{720, 1280, 80}, {1080, 1920, 120}, {1, 50, 1}, {50, 1, 1}, {0, 0, 1},
                          {-6, 9, 1},      {12, 18, 6},       {7, 7, 7},  {13, 7, 1}, {600, 1024, 8}};
    for (const Case& c : cases) EXPECT_EQ(u->findBCNN(c.a, c.b), c.want) << c.a << "," << c.b;
}

TEST_F(UtilsTest, ratio_classes_are_returned_bit_for_bit) {
    struct Case {
        float w, h, want;
    };
    // The ratio is height over width. Common shapes give a shortened constant, so 720x1280 is
    // 1.777f and not 1.7778; others give the plain quotient, as 600x1024 reduces by 8 to 128/75.
    const Case cases[] = {
        {720, 1280, 1.777f},
        {1080, 1920, 1.777f},
        {480, 800, 1.666f},
        {768, 1024, 1.333f},
        {640, 960, 1.5f},
        {800, 1280, 1.6f},
        {600, 1024, 128.0f / 75.0f},
        {1280, 720, 9.0f / 16.0f},
        {720.9f, 1280.4f, 1.777f},  // the frame size is truncated first
    };
    GLView* view = GLView::getInstance();
    Director::getInstance()->setOpenGLView(view);
    for (const Case& c : cases) {
        view->setFrameSize(c.w, c.h);
        EXPECT_EQ(bits(u->getRatio()), bits(c.want)) << c.w << "x" << c.h << " gave " << u->getRatio();
    }
    view->setFrameSize(600, 1024);
    EXPECT_NEAR(u->getRatio(), 1.7067f, 1e-4f);
}

TEST_F(UtilsTest, abs) {
    EXPECT_EQ(u->abs(-2.5f), 2.5f);
    EXPECT_EQ(u->abs(3.0f), 3.0f);
    EXPECT_EQ(u->abs(0.0f), 0.0f);
}

TEST_F(UtilsTest, random_has_the_uneven_spread_of_its_modulus) {
    struct Case {
        float low, high;
        int top;
        double topShare, otherShare;
    };
    // The draw is reduced by a modulus, then capped at the range. For 0 to 6 the modulus is 10:
    // remainders 0 to 5 get a tenth each, while 6, 7, 8 and 9 all end as 6, hence 0.4. For 200 to
    // 300 it is 100, so the top value is 299 and 300 never comes up.
    const Case cases[] = {{0, 6, 6, 0.4, 0.1}, {1, 7, 7, 0.4, 0.1}, {200, 300, 299, 0.01, 0.01}};
    const int draws = 200000;
    for (const Case& c : cases) {
        // A fixed seed repeats the same draws on each run, so the 10% tolerance below cannot pass
        // one time and fail another.
        srand48(20240607);
        std::map<int, int> seen;
        for (int i = 0; i < draws; ++i) {
            float v = u->random(c.low, c.high);
            ASSERT_EQ(v, float(int(v))) << "not whole";
            ASSERT_GE(v, c.low);
            ASSERT_LE(v, float(c.top));
            ++seen[int(v)];
        }
        EXPECT_EQ(int(seen.size()), c.top - int(c.low) + 1);
        for (auto [value, n] : seen) {
            const double share = double(n) / draws;
            const double want = value == c.top ? c.topShare : c.otherShare;
            EXPECT_NEAR(share, want, want * 0.1) << "value " << value << " of " << c.low << ".." << c.high;
        }
    }
}

TEST_F(UtilsTest, random_follows_the_seeded_generator) {
    srand48(7);
    long raw[50];
    for (long& r : raw) r = lrand48();
    srand48(7);
    // Seeding again replays the raw sequence, so this also requires exactly one lrand48 per call.
    // A raw value ending in 8 gives 6, one ending in 3 gives 3.
    for (long r : raw) EXPECT_EQ(u->random(0, 6), float(std::min(6L, r % 10)));
}

TEST_F(UtilsTest, random_edge_ranges) {
    srand48(3);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(u->random(5, 5), 5.0f);
    // Reversed limits give 0, which is neither limit.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(u->random(7, 3), 0.0f);
    for (int i = 0; i < 1000; ++i) EXPECT_LE(u->random(0, 1e30f), 1e30f);  // no overflow
}

TEST_F(UtilsTest, seed_override) {
    // Holds only while nothing earlier in the process has set an override.
    EXPECT_FALSE(hasSeedOverride());
    setSeedOverride(12345);
    EXPECT_TRUE(hasSeedOverride());
    EXPECT_EQ(seedOverride(), 12345);
}

TEST_F(UtilsTest, normal_button_places_its_selected_picture) {
    struct Case {
        Vec2 offset;
        bool enlarge;
        Vec2 where;
        float scale;
    };
    // An offset with either coordinate 0 is replaced as a whole by (-12, -5), so (0, 40) loses its
    // 40 too; (20, 30) is used as given.
    const Case cases[] = {
        {Vec2(0, 40), true, Vec2(-12, -5), 1.1f}, {Vec2(30, 0), false, Vec2(-12, -5), 1.0f},
        {Vec2(0, 0), true, Vec2(-12, -5), 1.1f},  {Vec2(20, 30), false, Vec2(20, 30), 1.0f},
        {Vec2(-4, 7), true, Vec2(-4, 7), 1.1f},
    };
    // Declared outside the loop so that presses adds up to one per case, and so that it outlives
    // the buttons that point to it.
    Target target;
    for (const Case& c : cases) {
        Menu* menu = u->creataNormalButton("gfx/Menu_Button.png", "gfx/Menu_Button.png", &target,
                                           menuHandler(&Target::pressed), Rect(0, 0, 60, 40),
                                           Rect(0, 40, 60, 40), c.enlarge, c.offset);
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->getChildrenCount(), 1u);
        auto* item = dynamic_cast<MenuItemSprite*>(menu->getChildren()[0]);
        ASSERT_NE(item, nullptr);
        Node* selected = item->getSelectedImage();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->getPosition(), c.where) << c.offset.x << "," << c.offset.y;
        EXPECT_FLOAT_EQ(selected->getScaleX(), c.scale);
        EXPECT_FLOAT_EQ(selected->getScaleY(), c.scale);
        EXPECT_FLOAT_EQ(item->getNormalImage()->getScale(), 1.0f);
        item->activate();
        EXPECT_EQ(target.last, item);
    }
    EXPECT_EQ(target.presses, 5);
    AutoreleasePool::getInstance()->drain();
}

TEST_F(UtilsTest, level_numbers_place_their_digits) {
    struct Digit {
        int d;
        float x;
    };
    struct Case {
        int number;
        std::vector<Digit> digits;
    };
    // Digits are listed tens first, the order of the children. Numbers 10 to 19 sit closer
    // together, 30 points apart against 34 for 20 and 29.
    const Case cases[] = {
        {7, {{7, 0}}},
        {1, {{1, 0}}},
        {20, {{2, -17}, {0, 17}}},
        {15, {{1, -18}, {5, 12}}},
        {10, {{1, -18}, {0, 12}}},
        {29, {{2, -17}, {9, 17}}},
        {35, {{3, 45}, {5, 45}}},
    };
    for (const Case& c : cases) {
        Sprite* number = u->creatNumberLevel(c.number);
        ASSERT_NE(number, nullptr);
        ASSERT_EQ(number->getChildrenCount(), c.digits.size()) << c.number;
        for (size_t i = 0; i < c.digits.size(); ++i) {
            auto* digit = dynamic_cast<Sprite*>(number->getChildren()[i]);
            ASSERT_NE(digit, nullptr);
            EXPECT_EQ(digit->getPosition(), Vec2(c.digits[i].x, 0)) << c.number << " digit " << i;
            EXPECT_EQ(digit->getAnchorPoint(), Vec2(0.5f, 0.5f));
            // Positions are checked even without a loaded picture; the rectangle needs one. Digit
            // d is the 50-pixel cell starting at 50 * d, so 7 starts at 350.
            if (digit->getTexture()) {
                EXPECT_TRUE(digit->getTextureRect().equals(Rect(50.0f * c.digits[i].d, 0, 50, 50)))
                    << c.number << " digit " << i;
            }
        }
    }
    AutoreleasePool::getInstance()->drain();
}

TEST_F(UtilsTest, star_flies_in_and_stays_at_its_target) {
    Director* director = Director::getInstance();
    GLView* view = GLView::getInstance();
    view->setFrameSize(720, 1280);
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    director->setOpenGLView(view);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    Node* layer = Node::create();
    scene->addChild(layer);
    // This frame passes before the star exists, so the 30 frames counted below all belong to its
    // flight.
    director->mainLoop(1.0f / 60);

    const Vec2 target(360, 900);
    u->createStarBezier(layer, target, 0.5f);
    ASSERT_EQ(layer->getChildrenCount(), 1u);
    Node* star = layer->getChildren()[0];
    EXPECT_EQ(star->getZOrder(), 3);
    EXPECT_EQ(star->getOpacity(), 0);
    // The star starts fully transparent and 100 points beyond the right edge of the 720-wide
    // screen.
    EXPECT_EQ(star->getPosition(), Vec2(820, 800));

    for (int i = 0; i < 30; ++i) director->mainLoop(1.0f / 60);  // 0.5 s: end of the curve
    EXPECT_NEAR(star->getPositionX(), target.x, 1.0f);
    EXPECT_NEAR(star->getPositionY(), target.y, 1.0f);
    // The tolerances leave room for about one frame of the settle: at even speed, 3 to 1 over 15
    // frames is 0.13 a frame, and opacity 200 to 255 is under 4.
    EXPECT_NEAR(star->getScale(), 3.0f, 0.15f);
    EXPECT_NEAR(star->getOpacity(), 200, 6);

    // Thirty frames are twice the settle time, so the final values can be compared exactly.
    for (int i = 0; i < 30; ++i) director->mainLoop(1.0f / 60);  // the settle is 0.25 s
    EXPECT_EQ(star->getPosition(), target);
    EXPECT_FLOAT_EQ(star->getScale(), 1.0f);
    EXPECT_EQ(star->getOpacity(), 255);
    EXPECT_EQ(star->getParent(), layer);
    director->purge();
}
