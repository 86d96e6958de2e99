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

}  // namespace
