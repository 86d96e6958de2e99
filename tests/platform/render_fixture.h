// Shared set-up of the drawing tests: a temporary folder as the asset root, test pictures
// made with SDL surfaces, an off-screen renderer and the GL view set to a known shape.
#pragma once

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage.h"

namespace render_test {

inline constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The four quarters of the quarter picture, as seen upright (y down from the top-left).
inline constexpr stage::Color4B kTopLeft{255, 0, 0, 255};
inline constexpr stage::Color4B kTopRight{0, 255, 0, 255};
inline constexpr stage::Color4B kBottomLeft{0, 0, 255, 255};
inline constexpr stage::Color4B kBottomRight{255, 255, 255, 255};

// Writes a PNG of w × h pixels; pixel(x, y) with y down from the top-left.
inline void writePicture(const std::string& path, int w, int h,
                         const std::function<stage::Color4B(int, int)>& pixel) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stage::Color4B c = pixel(x, y);
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
        }
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
}

inline void writeSolid(const std::string& path, int w, int h, stage::Color4B c) {
    writePicture(path, w, h, [c](int, int) { return c; });
}

// 40 × 20 pixels in four quarters of 20 × 10.
inline void writeQuarters(const std::string& path) {
    writePicture(path, 40, 20, [](int x, int y) {
        if (y < 10) return x < 20 ? kTopLeft : kTopRight;
        return x < 20 ? kBottomLeft : kBottomRight;
    });
}

inline ::testing::AssertionResult near(const stage::Color4B& actual, const stage::Color4B& expected,
                                       int tolerance = 3) {
    auto off = [tolerance](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", "
                                             << int(actual.b) << "), expected (" << int(expected.r) << ", "
                                             << int(expected.g) << ", " << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quorrin-render-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::filesystem::create_directories(m_dir + "/gfx");
        stage::FileUtils::getInstance()->setAssetRoot(m_dir);
        setView(200, 300, 200, 300);
        m_root = stage::Node::create();
        m_root->retain();
    }
    void TearDown() override {
        m_root->release();
        m_renderer.reset();
        stage::AutoreleasePool::getInstance()->drain();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The frame of frameW × frameH pixels shows the design canvas with the no-border rule; the
    // off-screen renderer has the frame's size.
    void setView(int frameW, int frameH, int designW, int designH) {
        stage::GLView* view = stage::GLView::getInstance();
        view->setFrameSize(float(frameW), float(frameH));
        view->setDesignResolutionSize(float(designW), float(designH), stage::ResolutionPolicy::NoBorder);
        stage::Director::getInstance()->setOpenGLView(view);
        if (m_renderer)
            m_renderer->resize(frameW, frameH);
        else
            m_renderer = stage::Renderer::createOffscreen(frameW, frameH);
        ASSERT_TRUE(m_renderer);
    }

    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Draws the root node's tree on black.
    void drawFrame() {
        m_renderer->beginFrame(stage::Color4B(0, 0, 0, 255));
        m_root->visit(*m_renderer, stage::AffineTransform::identity(), 255);
        m_renderer->endFrame();
    }

    // The colour on screen at a point of a node's own space.
    stage::Color4B pixelAt(const stage::Node* node, stage::Vec2 local) {
        const stage::Vec2 p = stage::GLView::getInstance()->designToFrame(node->convertToWorldSpace(local));
        return m_renderer->readPixel(int(std::floor(p.x)), int(std::floor(p.y)));
    }

    std::string m_dir;
    stage::Node* m_root = nullptr;
    std::unique_ptr<stage::Renderer> m_renderer;
};

// Three solid pictures side by side at design points (120 + 240 i, 640), for the tests of when
// pictures are read: their files, the sprites made of them, whether each is still to be read and
// what the screen shows where each stands.
struct PictureRow {
    static constexpr stage::Color4B kColours[3] = {{0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};

    // Writes STEM0.png .. STEM2.png (stem: a path without the number), side × side pixels.
    void write(const std::string& stem, int side) {
        for (int i = 0; i < 3; ++i) {
            files.push_back(stem + std::to_string(i) + ".png");
            writeSolid(files.back(), side, side, kColours[i]);
        }
    }
    void addTo(stage::Node* parent) {
        for (int i = 0; i < 3; ++i) {
            stage::Sprite* s = stage::Sprite::create(files[size_t(i)]);
            EXPECT_NE(s, nullptr);
            if (!s) continue;
            s->setPosition(place(i));
            parent->addChild(s);
            sprites.push_back(s);
        }
    }
    int unread(stage::Renderer& renderer) const {
        int n = 0;
        for (stage::Sprite* s : sprites) n += s->getTexture()->needsDecoding(renderer);
        return n;
    }
    static stage::Color4B onScreen(stage::Renderer& renderer, int i) {
        const stage::Vec2 p = stage::GLView::getInstance()->designToFrame(place(i));
        return renderer.readPixel(int(p.x), int(p.y));
    }
    static stage::Vec2 place(int i) { return stage::Vec2(120.0f + 240.0f * float(i), 640.0f); }

    std::vector<std::string> files;
    std::vector<stage::Sprite*> sprites;
};

}  // namespace render_test
