// What covered the whole screen covers it again after the frame changes shape: backgrounds
// and dims grow to the new screen, everything else stays where the screen put it.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/ScreenCover.h"
#include "platform/stage.h"

using namespace stage;

namespace {

// Checks host::keepCoveringScreen, which compares nodes with the old visible rectangle and
// enlarges those that covered it until they cover the new one. The fixture puts a layer in a
// running scene on a 720 by 1280 view, the test fills it with sprites through this helper, and
// reshape changes the frame and calls the host. The shapes are applied in turn to the same
// sprites, so growth from one carries into the next.
Sprite* sprite(Node* parent, float w, float h, Vec2 at, float sx = 1, float sy = 1) {
    Sprite* s = Sprite::create();
    s->setContentSize(Size(w, h));
    s->setPosition(at);
    s->setScale(sx, sy);
    parent->addChild(s);
    return s;
}

// Takes two opposite corners to world space and sorts them with min and max, so a mirrored node is
// judged correctly too. The 0.01 allows for rounding. Two corners bound a node only while it is
// not turned.
bool coversRect(const Node* node, const Rect& area) {
    const Vec2 a = node->convertToWorldSpace({0, 0});
    const Vec2 b = node->convertToWorldSpace({node->getContentSize().width, node->getContentSize().height});
    return std::min(a.x, b.x) <= area.getMinX() + 0.01f && std::max(a.x, b.x) >= area.getMaxX() - 0.01f &&
           std::min(a.y, b.y) <= area.getMinY() + 0.01f && std::max(a.y, b.y) >= area.getMaxY() - 0.01f;
}

class ScreenCoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_view = GLView::getInstance();
        m_view->reset();
        m_view->setFrameSize(720, 1280);
        m_view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
        Director::getInstance()->setOpenGLView(m_view);
        Scene* scene = Scene::create();
        m_layer = Layer::create();
        scene->addChild(m_layer);
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->mainLoop(1.0f / 60);
    }
    void TearDown() override {
        Director::getInstance()->purge();
        GLView::getInstance()->reset();
    }
    // The frame changes shape as a window's or a page's would, and the host follows.
    void reshape(float w, float h) {
        // The old rectangle has to be read before the frame size changes, since it tells which
        // nodes used to cover the screen.
        const Rect before = Director::getInstance()->getVisibleRect();
        m_view->setFrameSize(w, h);
        m_view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
        host::keepCoveringScreen(before);
    }
    GLView* m_view = nullptr;
    Layer* m_layer = nullptr;
};

}  // namespace

TEST_F(ScreenCoverTest, what_covered_the_screen_covers_every_new_shape_and_the_rest_stays) {
    struct Case { const char* name; float w, h; };
    const Case shapes[] = {{"20:9", 1080, 2400}, {"square", 1200, 1200}, {"21:9 after square", 1080, 2520}};
    Sprite* background = sprite(m_layer, 720, 1280, {360, 640});
    // The dot measures 10 x 72 = 720 by 10 x 128 = 1280, so it covers the screen by its scale and
    // not by its content size.
    Sprite* dim = sprite(m_layer, 10, 10, {360, 640}, 72, 128);        // a stretched dot
    Sprite* button = sprite(m_layer, 200, 100, {360, 900});
    // Centred on 360, a width of 700 reaches from 10 to 710, and the missing 10 on either side
    // means it never covered the screen.
    Sprite* panel = sprite(m_layer, 700, 1280, {360, 640});            // short of the edges
    Sprite* hidden = sprite(m_layer, 720, 1280, {360, 640});
    hidden->setVisible(false);
    Sprite* turned = sprite(m_layer, 2000, 2000, {360, 640});          // covers, but turned
    turned->setRotation(45);
    for (const Case& c : shapes) {
        reshape(c.w, c.h);
        const Rect visible = Director::getInstance()->getVisibleRect();
        EXPECT_TRUE(coversRect(background, visible)) << c.name;
        EXPECT_TRUE(coversRect(dim, visible)) << c.name;
        EXPECT_FLOAT_EQ(background->getScaleX(), background->getScaleY()) << c.name << ": a picture keeps its shape";
        // This holds for the first shape alone, because a later one may widen the dim and nothing
        // narrows it again.
        if (c.w == 1080 && c.h == 2400) {
            EXPECT_FLOAT_EQ(dim->getScaleX(), 72) << "a dim stretches only where it falls short";
        }
        EXPECT_FLOAT_EQ(button->getScaleX(), 1) << c.name;
        EXPECT_EQ(button->getPosition(), Vec2(360, 900)) << c.name;
        EXPECT_FLOAT_EQ(panel->getScaleY(), 1) << c.name;
        EXPECT_FLOAT_EQ(hidden->getScaleY(), 1) << c.name;
        EXPECT_FLOAT_EQ(turned->getScaleX(), 1) << c.name;
    }
    // Back to 16:9: what grew still covers, and nothing shrinks or moves.
    const float grown = background->getScaleY();
    reshape(720, 1280);
    EXPECT_FLOAT_EQ(background->getScaleY(), grown);
    EXPECT_TRUE(coversRect(background, Director::getInstance()->getVisibleRect()));
}
