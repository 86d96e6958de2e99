// A renderer for a window (SDL's dummy video driver gives a window without a display).
#include "platform/render_fixture.h"

using namespace stage;
using render_test::near;

namespace {

class WindowRenderTest : public render_test::RenderTest {
protected:
    void SetUp() override {
        render_test::RenderTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("test", 0, 0, 200, 300, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        m_windowRenderer.reset();
        if (m_window) SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        render_test::RenderTest::TearDown();
    }
    SDL_Window* m_window = nullptr;
    std::unique_ptr<Renderer> m_windowRenderer;
};

TEST_F(WindowRenderTest, DrawsIntoTheWindowAndReadsTheFrameBack) {
    m_windowRenderer = Renderer::createForWindow(m_window);
    ASSERT_TRUE(m_windowRenderer);
    EXPECT_EQ(m_windowRenderer->getWidth(), 200);
    EXPECT_EQ(m_windowRenderer->getHeight(), 300);
    render_test::writeQuarters(path("gfx/quarters.png"));
    Sprite* sprite = Sprite::create("gfx/quarters.png");
    m_root->addChild(sprite);
    sprite->setPosition(100, 150);
    sprite->setOpacity(255);

    m_windowRenderer->beginFrame(Color4B(0, 0, 0, 255));
    m_root->visit(*m_windowRenderer, AffineTransform::identity(), 255);
    // Read back before the frame is presented.
    EXPECT_TRUE(near(m_windowRenderer->readPixel(90, 145), render_test::kTopLeft));
    EXPECT_TRUE(near(m_windowRenderer->readPixel(110, 155), render_test::kBottomRight));
    ASSERT_TRUE(m_windowRenderer->saveFrame(path("window.png")));
    m_windowRenderer->endFrame();
    SDL_Surface* shot = IMG_Load(path("window.png").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 200);
    EXPECT_EQ(shot->h, 300);
    SDL_FreeSurface(shot);

    // The same texture, drawn by the off-screen renderer too, is made for each in turn.
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(90, 145), render_test::kTopLeft));
}

// Every pixel of two saved frames, red, green and blue (a window's surface keeps no alpha).
::testing::AssertionResult sameFrames(const std::string& a, const std::string& b) {
    SDL_Surface* la = IMG_Load(a.c_str());
    SDL_Surface* lb = IMG_Load(b.c_str());
    if (!la || !lb) return ::testing::AssertionFailure() << "cannot read the frames";
    SDL_Surface* sa = SDL_ConvertSurfaceFormat(la, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_Surface* sb = SDL_ConvertSurfaceFormat(lb, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(la);
    SDL_FreeSurface(lb);
    int differing = 0, firstX = -1, firstY = -1;
    if (sa->w == sb->w && sa->h == sb->h)
        for (int y = 0; y < sa->h; ++y)
            for (int x = 0; x < sa->w; ++x) {
                const Uint32 pa = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(sa->pixels) + y * sa->pitch)[x];
                const Uint32 pb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(sb->pixels) + y * sb->pitch)[x];
                if ((pa & 0xffffff) != (pb & 0xffffff) && differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
    const bool sameSize = sa->w == sb->w && sa->h == sb->h;
    SDL_FreeSurface(sa);
    SDL_FreeSurface(sb);
    if (!sameSize) return ::testing::AssertionFailure() << "sizes differ";
    if (differing) return ::testing::AssertionFailure() << differing << " pixels differ, first at " << firstX << ", " << firstY;
    return ::testing::AssertionSuccess();
}

// The window is drawn by the same software paths as an off-screen picture: a colour layer
// over the whole frame, a scaled and a mirrored sprite, a fading one, a turned one-texel square
// and a turned colour layer come out the same, pixel for pixel.
TEST_F(WindowRenderTest, WindowFrameIsTheOffscreenFrame) {
    m_windowRenderer = Renderer::createForWindow(m_window);
    ASSERT_TRUE(m_windowRenderer);
    render_test::writeQuarters(path("gfx/quarters.png"));
    render_test::writeSolid(path("gfx/dot.png"), 1, 1, Color4B(250, 240, 10, 255));
    m_root->addChild(LayerColor::create(Color4B(20, 40, 60, 255)));
    Sprite* scaled = Sprite::create("gfx/quarters.png");
    scaled->setPosition(60, 220);
    scaled->setScale(1.75f, 0.8f);
    m_root->addChild(scaled);
    Sprite* mirrored = Sprite::create("gfx/quarters.png");
    mirrored->setPosition(150, 250);
    mirrored->setFlipX(true);
    m_root->addChild(mirrored);
    Sprite* fading = Sprite::create("gfx/quarters.png");
    fading->setPosition(140, 60);
    fading->setOpacity(90);
    fading->setColor(Color3B(200, 255, 100));
    m_root->addChild(fading);
    Sprite* square = Sprite::create("gfx/dot.png");
    square->setPosition(100, 150);
    square->setScale(120);
    square->setRotation(33);
    square->setOpacity(60);
    m_root->addChild(square);
    LayerColor* turned = LayerColor::create(Color4B(255, 0, 90, 120), 50, 30);
    turned->setPosition(20, 60);
    turned->setRotation(-20);
    m_root->addChild(turned);

    m_windowRenderer->beginFrame(Color4B(0, 0, 0, 255));
    m_root->visit(*m_windowRenderer, AffineTransform::identity(), 255);
    ASSERT_TRUE(m_windowRenderer->saveFrame(path("window.png")));
    m_windowRenderer->endFrame();
    drawFrame();
    ASSERT_TRUE(m_renderer->saveFrame(path("offscreen.png")));
    EXPECT_TRUE(sameFrames(path("window.png"), path("offscreen.png")));
    // The square is turned and see-through: the layer shows through its middle, not its corner.
    const Color4B middle = m_renderer->readPixel(100, 150);
    EXPECT_TRUE(near(middle, Color4B(uint8_t((250 * 60 + 20 * 195) / 255), uint8_t((240 * 60 + 40 * 195) / 255),
                                     uint8_t((10 * 60 + 60 * 195) / 255), 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(100 - 58, 150 - 58), Color4B(20, 40, 60, 255)));
}

// A software frame's clear waits for the first drawing that does not cover the frame, and is
// never lost: an empty frame, a frame with only a small sprite, and a full-screen picture
// drawn after a translucent layer each show what they should.
TEST_F(WindowRenderTest, PendingClearIsNeverLost) {
    render_test::writeSolid(path("gfx/full.png"), 200, 300, Color4B(0, 200, 0, 255));
    render_test::writeSolid(path("gfx/small.png"), 10, 10, Color4B(0, 0, 255, 255));
    m_renderer->beginFrame(Color4B(200, 10, 10, 255));
    m_renderer->endFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(5, 5), Color4B(200, 10, 10, 255)));

    Sprite* small = Sprite::create("gfx/small.png");
    small->setPosition(100, 150);
    m_root->addChild(small);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(100, 150), Color4B(0, 0, 255, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(5, 5), Color4B(0, 0, 0, 255)));

    // Translucent layer, then a full picture over it, then the small sprite.
    m_root->removeAllChildrenWithCleanup(true);
    m_root->addChild(LayerColor::create(Color4B(255, 255, 255, 128)));
    Sprite* full = Sprite::create("gfx/full.png");
    full->setPosition(100, 150);
    full->setOpacity(128);
    m_root->addChild(full);
    drawFrame();
    const Color4B mixed = m_renderer->readPixel(5, 5);
    EXPECT_TRUE(near(mixed, Color4B(64, 164, 64, 255), 4)) << int(mixed.r) << " " << int(mixed.g);
}

}  // namespace
