// Sprites on an off-screen frame: where each quarter of a test picture lands under flips,
// turns, scales (negative and uneven too), tint and opacity, and through a scaled view.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/render_fixture.h"

using namespace stage;
using render_test::kBottomLeft;
using render_test::kBottomRight;
using render_test::kTopLeft;
using render_test::kTopRight;
using render_test::near;

namespace {

// One row of the table below. The set-up step runs after the sprite has been placed and before the
// frame is drawn, so it may change the position as well as the look.
struct SpriteCase {
    // Doubles as the test's name, so it must be unique and made of letters, digits or underscores
    // only.
    const char* name;
    std::function<void(Sprite*, Node* parent)> setUp;
};

// The colour the quarter picture shows at a point of the sprite's space (y up), flips applied.
Color4B expectedAt(const Sprite* s, Vec2 local) {
    // The picture is 40 by 20. A flip mirrors the picture inside the sprite and leaves the
    // sprite's own space alone, so the point is mirrored here: with both flips (10, 15) becomes
    // (30, 5), the bottom-right quarter. Scale and turn play no part, as they move the pixel that
    // is looked at and not the colour found there.
    const float x = s->isFlipX() ? 40 - local.x : local.x;
    const float yUp = s->isFlipY() ? 20 - local.y : local.y;
    Color4B c = yUp > 10 ? (x < 20 ? kTopLeft : kTopRight) : (x < 20 ? kBottomLeft : kBottomRight);
    const Color3B tint = s->getColor();
    const unsigned alpha = s->getOpacity();
    // Tint first, then opacity over the black canvas, with whole-number division cutting off at
    // each step: 255 under a tint of 128 gives 128, and at opacity 128 that falls to 64. The
    // result's alpha stays 255 because the canvas is opaque.
    auto mix = [alpha](unsigned v, unsigned t) { return uint8_t(v * t / 255 * alpha / 255); };
    return Color4B(mix(c.r, tint.r), mix(c.g, tint.g), mix(c.b, tint.b), 255);
}

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the struct;
// without it a failing case would be printed as raw bytes.
void PrintTo(const SpriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Top left, top right, bottom left, bottom right, with y up. Each lies 10 from the nearest side
// edge or seam and 5 from the nearest level one, so even at a scale of 0.75 there are 3.75 pixels
// to spare before another colour.
const Vec2 kQuarterCentres[4] = {{10, 15}, {30, 15}, {10, 5}, {30, 5}};

// The base fixture is already a GoogleTest test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SpriteFrameTest : public render_test::RenderTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpriteFrameTest, QuartersLandWhereTheTransformPutsThem) {
    render_test::writeQuarters(path("gfx/quarters.png"));
    Node* parent = Node::create();
    m_root->addChild(parent);
    Sprite* sprite = Sprite::create("gfx/quarters.png");
    parent->addChild(sprite);
    // Placed before the case's own step, which can then override it, as the sheared case does.
    sprite->setPosition(100, 150);
    GetParam().setUp(sprite, parent);
    drawFrame();
    for (const Vec2& local : kQuarterCentres)
        EXPECT_TRUE(near(pixelAt(sprite, local), expectedAt(sprite, local), 4))
            << GetParam().name << " at (" << local.x << ", " << local.y << ")";
    // Just outside the picture, beyond its left edge and below it, the canvas stays black.
    EXPECT_TRUE(near(pixelAt(sprite, Vec2(-3, 10)), Color4B(0, 0, 0, 255))) << GetParam().name;
    // The 3 units are in the sprite's space, so they grow and shrink with it: at the smallest
    // scale used, 0.75, the point is still 2.25 pixels off the picture.
    EXPECT_TRUE(near(pixelAt(sprite, Vec2(20, -3)), Color4B(0, 0, 0, 255))) << GetParam().name;
}

const SpriteCase kCases[] = {
    {"upright", [](Sprite*, Node*) {}},
    {"flipX", [](Sprite* s, Node*) { s->setFlipX(true); }},
    {"flipY", [](Sprite* s, Node*) { s->setFlipY(true); }},
    {"flipBoth",
     [](Sprite* s, Node*) {
         s->setFlipX(true);
         s->setFlipY(true);
     }},
    {"turned90", [](Sprite* s, Node*) { s->setRotation(90); }},
    {"turned30", [](Sprite* s, Node*) { s->setRotation(30); }},
    {"turnedBack200", [](Sprite* s, Node*) { s->setRotation(-200); }},
    {"tintedFlippedTurned",
     [](Sprite* s, Node*) {
         s->setColor(Color3B(255, 128, 0));
         s->setFlipX(true);
         s->setRotation(45);
     }},
    {"scaled2", [](Sprite* s, Node*) { s->setScale(2); }},
    {"negativeScaleX", [](Sprite* s, Node*) { s->setScaleX(-1); }},
    {"negativeScaleBothTurned",
     [](Sprite* s, Node*) {
         // Minus on both axes is a half turn, so this looks like a turn of 200 degrees at 1.5
         // times the size, with no mirroring.
         s->setScale(-1.5f);
         s->setRotation(20);
     }},
    {"unevenScaleTurned",
     [](Sprite* s, Node*) {
         s->setScale(1.5f, 0.75f);
         s->setRotation(60);
     }},
    // A turned child of an unevenly scaled parent is sheared.
    {"shearedByParent",
     [](Sprite* s, Node* parent) {
         // The parent doubles x, so the sprite goes to 50 to land at 100, the same place as in the
         // other cases.
         parent->setScale(2.0f, 1.0f);
         s->setPosition(50, 150);
         s->setRotation(45);
     }},
    {"halfOpaque", [](Sprite* s, Node*) { s->setOpacity(128); }},
    {"flipXTinted",
     [](Sprite* s, Node*) {
         s->setFlipX(true);
         s->setColor(Color3B(128, 255, 64));
     }},
    {"scaledFlipYFaded",
     [](Sprite* s, Node*) {
         s->setScale(1.5f);
         s->setFlipY(true);
         s->setOpacity(180);
     }},
    {"shrunkMirroredFaded",
     [](Sprite* s, Node*) {
         // Mirrored by the scale and not by a flip: the expected colours stay unmirrored, and the
         // pixel looked up for each point changes sides instead.
         s->setScale(-0.75f, 0.75f);
         s->setOpacity(220);
     }},
    {"tintedFaded",
     [](Sprite* s, Node*) {
         s->setColor(Color3B(0, 255, 255));
         s->setOpacity(200);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpriteFrameTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SpriteCase>& info) {
                             return std::string(info.param.name);
                         });

using SpriteDrawTest = render_test::RenderTest;

// The conventions by hand: rotation is clockwise on screen; design y is up, pixel y down.
TEST_F(SpriteDrawTest, QuarterTurnIsClockwiseOnScreen) {
    render_test::writeQuarters(path("gfx/quarters.png"));
    Sprite* sprite = Sprite::create("gfx/quarters.png");
    m_root->addChild(sprite);
    sprite->setPosition(100, 200);  // pixel centre (100, 100)
    // A clockwise quarter turn takes an offset (x, y), y up, to (y, -x). The top-right centre (10,
    // 5) goes to (5, -10), which is pixel (105, 110).
    sprite->setRotation(90);
    drawFrame();
    // The top-left quarter (centre 10 left, 5 up of the middle) goes to 5 right, 10 up.
    EXPECT_TRUE(near(m_renderer->readPixel(105, 90), kTopLeft));
    EXPECT_TRUE(near(m_renderer->readPixel(105, 110), kTopRight));
    EXPECT_TRUE(near(m_renderer->readPixel(95, 90), kBottomLeft));
    EXPECT_TRUE(near(m_renderer->readPixel(95, 110), kBottomRight));
    // Turned, the picture is 20 wide and 40 high.
    EXPECT_TRUE(near(m_renderer->readPixel(88, 100), Color4B(0, 0, 0, 255)));
    // The turned picture covers rows 80 to 119. Row 82 would be empty if it were upright, as it
    // would then start at row 90; row 78 is just past the new top edge.
    EXPECT_TRUE(near(m_renderer->readPixel(97, 82), kBottomLeft));
    EXPECT_TRUE(near(m_renderer->readPixel(100, 78), Color4B(0, 0, 0, 255)));
}

TEST_F(SpriteDrawTest, UprightSpriteCoversExactlyItsPixels) {
    render_test::writeQuarters(path("gfx/quarters.png"));
    Sprite* sprite = Sprite::create("gfx/quarters.png");
    m_root->addChild(sprite);
    // Anchored at its corner, the picture has its edges on whole pixels: design y 250 to 270 is
    // rows 30 to 49 of the 300, and x 10 to 50 is columns 10 to 49.
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(10, 250);  // top-left pixel (10, 30)
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(10, 30), kTopLeft));
    EXPECT_TRUE(near(m_renderer->readPixel(49, 30), kTopRight));
    EXPECT_TRUE(near(m_renderer->readPixel(10, 49), kBottomLeft));
    EXPECT_TRUE(near(m_renderer->readPixel(49, 49), kBottomRight));
    // One pixel beyond each side in turn: left, right, top, bottom.
    EXPECT_TRUE(near(m_renderer->readPixel(9, 30), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(50, 49), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(10, 29), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(10, 50), Color4B(0, 0, 0, 255)));
}

// Frames larger than the canvas, and frames of another shape (no border: cropped sides).
TEST_F(SpriteDrawTest, ViewScaleAndCropMapDesignPointsToPixels) {
    render_test::writeQuarters(path("gfx/quarters.png"));
    Sprite* sprite = Sprite::create("gfx/quarters.png");
    m_root->addChild(sprite);
    sprite->setPosition(100, 150);
    // Everything doubles: the picture covers 160 to 240 across and 280 to 320 down, so column 158
    // is just outside it.
    setView(400, 600, 200, 300);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(180, 290), kTopLeft));  // 20 left, 10 up of (200, 300)
    EXPECT_TRUE(near(m_renderer->readPixel(221, 311), kBottomRight));
    EXPECT_TRUE(near(m_renderer->readPixel(158, 300), Color4B(0, 0, 0, 255)));

    setView(200, 400, 200, 300);  // scale 4/3, 33 pixels cut off each side
    drawFrame();
    // The crop is even on both sides, so the sprite's centre stays in the middle of the frame at
    // (100, 200), and the picture, now about 53 by 27 pixels, is well clear of the cut.
    for (const Vec2& local : kQuarterCentres)
        EXPECT_TRUE(near(pixelAt(sprite, local), expectedAt(sprite, local)));
}

TEST_F(SpriteDrawTest, TextureRectangleShowsOnlyThatPart) {
    render_test::writeQuarters(path("gfx/quarters.png"));
    // Rectangles count y down from the picture's top, unlike points in the sprite's space, which
    // count it up.
    Sprite* part = Sprite::create("gfx/quarters.png", Rect(20, 0, 20, 10));  // the top-right quarter
    EXPECT_EQ(part->getContentSize(), Size(20, 10));
    m_root->addChild(part);
    part->setPosition(50, 150);
    // A rectangle reaching past the picture's right edge shows what there is, in place.
    Sprite* overhang = Sprite::create("gfx/quarters.png", Rect(30, 10, 20, 10));
    m_root->addChild(overhang);
    overhang->setPosition(150, 150);
    drawFrame();
    EXPECT_TRUE(near(pixelAt(part, Vec2(2, 2)), kTopRight));
    EXPECT_TRUE(near(pixelAt(part, Vec2(18, 8)), kTopRight));
    EXPECT_TRUE(near(pixelAt(part, Vec2(-2, 5)), Color4B(0, 0, 0, 255)));
    // Columns 30 to 39 exist and 40 to 49 do not: point 5 shows column 35, while point 15 would
    // need column 45 and stays empty.
    EXPECT_TRUE(near(pixelAt(overhang, Vec2(5, 5)), kBottomRight));
    EXPECT_TRUE(near(pixelAt(overhang, Vec2(15, 5)), Color4B(0, 0, 0, 255)));
    // Flipped, the part that exists moves to the other side of the quad.
    overhang->setFlipX(true);
    drawFrame();
    // Mirrored within the 20-wide quad, point 15 now shows what point 5 did.
    EXPECT_TRUE(near(pixelAt(overhang, Vec2(15, 5)), kBottomRight));
    EXPECT_TRUE(near(pixelAt(overhang, Vec2(5, 5)), Color4B(0, 0, 0, 255)));
}

TEST_F(SpriteDrawTest, TranslucentPicturesBlendOverWhatIsBelow) {
    render_test::writeSolid(path("gfx/glass.png"), 20, 20, Color4B(255, 255, 255, 128));
    render_test::writeSolid(path("gfx/red.png"), 40, 40, Color4B(255, 0, 0, 255));
    Sprite* below = Sprite::create("gfx/red.png");
    Sprite* above = Sprite::create("gfx/glass.png");
    m_root->addChild(below);
    // Added second, so it is drawn over the red one; the blends below depend on this order.
    m_root->addChild(above);
    below->setPosition(100, 150);
    above->setPosition(100, 150);
    drawFrame();
    // White at alpha 128 adds 128 to each channel and keeps 127/255 of the red below: red 128 +
    // 127 = 255, green and blue 128.
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(255, 128, 128, 255), 3));
    // 15 left of the centre is outside the glass, which reaches 10, but still on the red, which
    // reaches 20.
    EXPECT_TRUE(near(m_renderer->readPixel(85, 150), Color4B(255, 0, 0, 255)));
    // Faded, the picture's own alpha and the opacity multiply; a tint multiplies the colour.
    above->setOpacity(128);
    drawFrame();
    // 128 * 128 / 255 is an alpha of about 64.
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(255, 64, 64, 255), 3));
    above->setColor(Color3B(0, 0, 255));
    drawFrame();
    // The blue tint leaves the glass no red to add, so only 191/255 of the red below remains, with
    // 64 of blue on top.
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(191, 0, 64, 255), 3));
}

TEST_F(SpriteDrawTest, InvisibleAndTransparentSpritesDrawNothing) {
    render_test::writeSolid(path("gfx/red.png"), 40, 40, Color4B(255, 0, 0, 255));
    Sprite* hidden = Sprite::create("gfx/red.png");
    Sprite* clear = Sprite::create("gfx/red.png");
    m_root->addChild(hidden);
    m_root->addChild(clear);
    hidden->setPosition(50, 150);
    hidden->setVisible(false);
    // Set apart from the hidden one, so that each check can fail by itself.
    clear->setPosition(150, 150);
    clear->setOpacity(0);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(50, 150), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(150, 150), Color4B(0, 0, 0, 255)));
}

TEST_F(SpriteDrawTest, LayerColorFillsItsRectangle) {
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 255, 255), 50, 30);
    m_root->addChild(layer);
    // The layer's lower left corner goes here, not its middle: columns 20 to 69 and, with y turned
    // over, rows 250 to 279. The checks take two opposite corners, then one pixel past the right
    // and top edges.
    layer->setPosition(20, 20);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(20, 279), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(69, 250), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(70, 250), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(20, 249), Color4B(0, 0, 0, 255)));
}

}  // namespace
