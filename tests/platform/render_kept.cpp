// Kept frames: a renderer that draws only where a frame differs from the last must show every
// pixel as a whole frame would, and draw nothing for a frame equal to the last.
#include "platform/render_fixture.h"

#include <vector>

using namespace stage;
using namespace render_test;

namespace {

class KeptFrameTest : public RenderTest {
protected:
    std::vector<Color4B> frame() {
        std::vector<Color4B> pixels;
        for (int y = 0; y < m_renderer->getHeight(); ++y)
            for (int x = 0; x < m_renderer->getWidth(); ++x) pixels.push_back(m_renderer->readPixel(x, y));
        return pixels;
    }
    // The frame as drawn where it changed, then the same scene drawn whole: equal, pixel for pixel.
    void expectSameAsWhole(int step) {
        drawFrame();
        const std::vector<Color4B> kept = frame();
        m_renderer->invalidate();
        drawFrame();
        const std::vector<Color4B> whole = frame();
        ASSERT_EQ(kept.size(), whole.size());
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_TRUE(kept[i] == whole[i]) << "frame " << step << ", pixel " << i % size_t(m_renderer->getWidth())
                                             << ", " << i / size_t(m_renderer->getWidth());
    }
};

TEST_F(KeptFrameTest, every_changed_frame_equals_the_whole_frame) {
    // 200 × 300 design points shown at 150 × 225 pixels: every picture is drawn scaled.
    setView(150, 225, 200, 300);
    m_renderer->setKeepsFrames(true);
    writePicture(path("gfx/stripes.png"), 200, 300, [](int x, int y) {
        return Color4B(uint8_t(x), uint8_t(y), uint8_t((x * 7 + y * 3) & 255), 255);
    });
    writeSolid(path("gfx/dot.png"), 1, 1, Color4B(255, 255, 255, 255));
    writeQuarters(path("gfx/quarters.png"));

    Sprite* background = Sprite::create("gfx/stripes.png");       // a large scaled copy
    background->setPosition(100, 150);
    m_root->addChild(background);
    Sprite* square = Sprite::create("gfx/dot.png");                // a turned quad of one colour
    square->setPosition(100, 150);
    square->setScale(170);
    square->setRotation(30);
    square->setOpacity(60);
    m_root->addChild(square);
    LayerColor* band = LayerColor::create(Color4B(0, 0, 200, 120), 120, 30);  // a turned colour layer
    band->setPosition(40, 40);
    band->setRotation(10);
    m_root->addChild(band);
    Sprite* mover = Sprite::create("gfx/quarters.png");            // upright, moving and fading
    mover->setPosition(30, 250);
    m_root->addChild(mover);
    Sprite* spinner = Sprite::create("gfx/quarters.png");          // turned pixels of many colours
    spinner->setPosition(150, 80);
    m_root->addChild(spinner);
    Label* label = Label::create("0", kFont, 20);
    label->setPosition(160, 270);
    m_root->addChild(label);
    Sprite* still = Sprite::create("gfx/quarters.png");            // appears and goes
    still->setPosition(60, 120);

    long partial = 0;
    drawFrame();
    for (int step = 0; step < 40; ++step) {
        square->setRotation(30 + 0.37f * float(step));
        mover->setPosition(30 + 1.3f * float(step), 250 - 0.6f * float(step));
        mover->setOpacity(uint8_t(255 - 5 * step));
        spinner->setRotation(7.0f * float(step));
        band->setRotation(10 + 0.2f * float(step));
        if (step % 5 == 0) label->setString(std::to_string(step * 37));
        if (step == 10) m_root->addChild(still);
        if (step == 20) still->removeFromParent();
        if (step == 30) background->setFlipX(true);
        drawFrame();
        if (m_renderer->lastDrawnArea() < 150 * 225 / 2) ++partial;
        expectSameAsWhole(step);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(partial, 20) << "most frames should have been drawn in part";
}

TEST_F(KeptFrameTest, an_equal_frame_draws_nothing_and_a_small_change_draws_little) {
    setView(200, 300, 200, 300);
    m_renderer->setKeepsFrames(true);
    writeSolid(path("gfx/plain.png"), 200, 300, Color4B(10, 200, 30, 255));
    writeQuarters(path("gfx/quarters.png"));
    Sprite* background = Sprite::create("gfx/plain.png");
    background->setPosition(100, 150);
    m_root->addChild(background);
    Sprite* piece = Sprite::create("gfx/quarters.png");
    piece->setPosition(100, 150);
    m_root->addChild(piece);

    drawFrame();
    EXPECT_EQ(m_renderer->lastDrawnArea(), 200 * 300);   // the first frame is whole
    drawFrame();
    EXPECT_EQ(m_renderer->lastDrawnArea(), 0);
    piece->setPosition(100, 140);
    drawFrame();
    EXPECT_GT(m_renderer->lastDrawnArea(), 0);
    EXPECT_LT(m_renderer->lastDrawnArea(), 200 * 300 / 10);
    EXPECT_TRUE(near(pixelAt(piece, Vec2(5, 15)), kTopLeft));
    EXPECT_TRUE(near(m_renderer->readPixel(100, 145), Color4B(10, 200, 30, 255)));  // where it was

    // A picture read again (new pixels in the same file) is a changed drawing.
    writeSolid(path("gfx/plain.png"), 200, 300, Color4B(200, 20, 30, 255));
    TextureCache::getInstance()->reloadAllTextures();
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(5, 5), Color4B(200, 20, 30, 255)));
    // Another clear colour or another frame size: whole frames.
    m_renderer->beginFrame(Color4B(0, 0, 50, 255));
    m_root->visit(*m_renderer, AffineTransform::identity(), 255);
    m_renderer->endFrame();
    EXPECT_EQ(m_renderer->lastDrawnArea(), 200 * 300);
    setView(100, 150, 200, 300);
    drawFrame();
    EXPECT_EQ(m_renderer->lastDrawnArea(), 100 * 150);
}

TEST_F(KeptFrameTest, a_read_back_before_the_end_of_the_frame_sees_the_frame) {
    setView(200, 300, 200, 300);
    m_renderer->setKeepsFrames(true);
    writeSolid(path("gfx/plain.png"), 20, 20, Color4B(250, 250, 0, 255));
    Sprite* sprite = Sprite::create("gfx/plain.png");
    sprite->setPosition(100, 150);
    m_root->addChild(sprite);
    m_renderer->beginFrame(Color4B(0, 0, 0, 255));
    m_root->visit(*m_renderer, AffineTransform::identity(), 255);
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(250, 250, 0, 255)));
    m_renderer->endFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(250, 250, 0, 255)));
}

}  // namespace
