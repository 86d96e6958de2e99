// A large picture drawn at a scale (a window's background), frame after frame: every frame must
// show exactly what the picture and its place say.
#include "platform/render_fixture.h"

using namespace stage;
using namespace render_test;

namespace {

class ScaledCopyTest : public RenderTest {
protected:
    // Every pixel of the last frame.
    std::vector<Color4B> frame(int w, int h) {
        std::vector<Color4B> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(m_renderer->readPixel(x, y));
        return pixels;
    }
};

TEST_F(ScaledCopyTest, repeated_frames_match_and_follow_moves_flips_and_new_pictures) {
    // A 200 × 300 canvas shown at 150 × 225 pixels: everything is drawn at 0.75.
    setView(150, 225, 200, 300);
    writePicture(path("gfx/stripes.png"), 200, 300, [](int x, int y) {
        return Color4B(uint8_t(x), uint8_t(y), uint8_t((x * 7 + y * 3) & 255), 255);
    });
    writeSolid(path("gfx/plain.png"), 200, 300, Color4B(10, 200, 30, 255));
    Sprite* background = Sprite::create("gfx/stripes.png");
    background->setPosition(100, 150);
    m_root->addChild(background);

    drawFrame();
    const std::vector<Color4B> first = frame(150, 225);
    // Pixel (x, y) shows texel (x / 0.75, y / 0.75): red follows the column, green the row.
    Color4B seen = m_renderer->readPixel(60, 90);
    EXPECT_NEAR(seen.r, 80, 1);
    EXPECT_NEAR(seen.g, 120, 1);
    drawFrame();
    EXPECT_EQ(frame(150, 225), first);

    // Moved by a point: the copy is made again from the picture.
    background->setPosition(101, 150);
    drawFrame();
    EXPECT_NE(frame(150, 225), first);
    background->setPosition(100, 150);
    drawFrame();
    EXPECT_EQ(frame(150, 225), first);

    // Mirrored, and a different picture of the same size in the same place.
    background->setFlipX(true);
    drawFrame();
    seen = m_renderer->readPixel(60, 90);
    EXPECT_NEAR(seen.r, 119, 1);  // the mirrored column
    EXPECT_NEAR(seen.g, 120, 1);
    background->setFlipX(false);
    background->setTexture(TextureCache::getInstance()->addImage("gfx/plain.png"));
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(75, 110), Color4B(10, 200, 30, 255)));

    // After the pictures are read again (a lost graphics context) the frame is unchanged.
    background->setTexture(TextureCache::getInstance()->addImage("gfx/stripes.png"));
    drawFrame();
    EXPECT_EQ(frame(150, 225), first);
    TextureCache::getInstance()->reloadAllTextures();
    drawFrame();
    EXPECT_EQ(frame(150, 225), first);
}

}  // namespace
