// Labels: measured at once, rendered only when the text changes, tinted by their colour.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <SDL_ttf.h>

#include "platform/render_fixture.h"

using namespace stage;
using render_test::kFont;
using render_test::near;

namespace {

class LabelTest : public render_test::RenderTest {
protected:
    // Lit pixels inside the label's box on screen, with their bounds and colour extremes.
    struct Ink {
        int count = 0, minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
        int maxR = 0, maxG = 0, maxB = 0;
    };
    Ink inkOf(const Label* label) {
        const Vec2 a = GLView::getInstance()->designToFrame(label->convertToWorldSpace(Vec2(0, 0)));
        const Size s = label->getContentSize();
        const Vec2 b =
            GLView::getInstance()->designToFrame(label->convertToWorldSpace(Vec2(s.width, s.height)));
        Ink ink;
        for (int y = int(std::min(a.y, b.y)) - 2; y <= int(std::max(a.y, b.y)) + 2; ++y)
            for (int x = int(std::min(a.x, b.x)) - 2; x <= int(std::max(a.x, b.x)) + 2; ++x) {
                const Color4B c = m_renderer->readPixel(x, y);
                if (c.r + c.g + c.b < 96) continue;
                ++ink.count;
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y);
                ink.maxY = std::max(ink.maxY, y);
                ink.maxR = std::max<int>(ink.maxR, c.r);
                ink.maxG = std::max<int>(ink.maxG, c.g);
                ink.maxB = std::max<int>(ink.maxB, c.b);
            }
        return ink;
    }
    // Lit pixels anywhere on the frame.
    int inkOnFrame() {
        int lit = 0;
        for (int y = 0; y < m_renderer->getHeight(); ++y)
            for (int x = 0; x < m_renderer->getWidth(); ++x) {
                const Color4B c = m_renderer->readPixel(x, y);
                if (c.r + c.g + c.b >= 96) ++lit;
            }
        return lit;
    }
};

TEST_F(LabelTest, RendersOnlyWhenTheTextChanges) {
    Label* label = Label::create("Score", kFont, 30);
    EXPECT_EQ(label->getRenderCount(), 1u);
    label->setString("Score");
    EXPECT_EQ(label->getRenderCount(), 1u);
    label->setString("1200");
    EXPECT_EQ(label->getRenderCount(), 2u);
    label->setString("1200");
    label->setColor(Color3B(255, 0, 0));       // a tint, not a new picture
    label->setAlignment(TextAlignment::Left);  // one line: nothing to lay out again
    EXPECT_EQ(label->getRenderCount(), 2u);
    m_root->addChild(label);
    label->setPosition(100, 150);
    for (int frame = 0; frame < 3; ++frame) {
        label->setString("1200");
        drawFrame();
    }
    EXPECT_EQ(label->getRenderCount(), 2u);
    label->setString("");
    EXPECT_TRUE(label->isEmptyPicture());
    EXPECT_EQ(label->getContentSize(), Size());
    label->setString("1200");
    EXPECT_EQ(label->getRenderCount(), 3u);
}

// Frames that are never drawn (a replay being checked) leave a one-line label's picture to
// its first draw; its size is the one its picture has, as layout and hit boxes read it.
TEST_F(LabelTest, ALabelNoFrameShowsYetHasTheSizeOfItsPictureAndIsRenderedWhenDrawn) {
    struct Case {
        const char* text;
        float size;
    } cases[] = {{"0", 38},     {"10195", 38},   {"Speed: 19", 32}, {"00:20", 36},
                 {"Wg jy", 24}, {"  spaced ", 30}, {"Try to earn a highscore", 32}};
    struct Drawn {
        ~Drawn() { Director::getInstance()->setFramesDrawn(true); }
    } putBack;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* shown = Label::create(c.text, kFont, c.size);
        Director::getInstance()->setFramesDrawn(false);
        Label* unseen = Label::create("1", kFont, c.size);
        unseen->setString(c.text);
        EXPECT_EQ(unseen->getRenderCount(), 0u);
        EXPECT_EQ(unseen->getContentSize(), shown->getContentSize());
        Label* lines = Label::create(std::string(c.text) + "\nI", kFont, c.size);
        EXPECT_EQ(lines->getRenderCount(), 1u) << "several lines are rendered at once";
        Director::getInstance()->setFramesDrawn(true);

        m_root->addChild(unseen);
        unseen->setPosition(100, 150);
        drawFrame();
        EXPECT_EQ(unseen->getRenderCount(), 1u);
        EXPECT_EQ(unseen->getContentSize(), shown->getContentSize());
        EXPECT_GT(inkOf(unseen).count, 0);
        unseen->removeFromParentAndCleanup(true);
    }
}

TEST_F(LabelTest, ShowsTheTextInItsColourInsideItsBox) {
    Label* label = Label::create("Quorrin 88", kFont, 32);
    ASSERT_FALSE(label->isEmptyPicture());
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 100);
    EXPECT_GT(size.height, 20);
    EXPECT_LT(size.height, 60);
    m_root->addChild(label);
    label->setPosition(100, 150);  // anchor in the middle
    label->setColor(Color3B(255, 0, 0));
    drawFrame();
    Ink ink = inkOf(label);
    EXPECT_GT(ink.count, 200);
    EXPECT_GT(ink.maxR, 200);
    EXPECT_LT(ink.maxG, 8);
    EXPECT_LT(ink.maxB, 8);
    EXPECT_EQ(inkOnFrame(), ink.count);  // nothing drawn outside the box
    // Centred on its position: the ink is about as far from either side of the box.
    const float midX = (ink.minX + ink.maxX) / 2.0f;
    EXPECT_NEAR(midX, 100, 4);

    label->setColor(Color3B(0, 255, 0));
    drawFrame();
    ink = inkOf(label);
    EXPECT_GT(ink.maxG, 200);
    EXPECT_LT(ink.maxR, 8);
    EXPECT_EQ(label->getRenderCount(), 1u);
}

TEST_F(LabelTest, LinesOfAMultiLineTextAreStackedAndCentred) {
    Label* one = Label::create("WWWWWW", kFont, 24);
    Label* two = Label::create("WWWWWW\nI", kFont, 24);
    EXPECT_FLOAT_EQ(two->getContentSize().width, one->getContentSize().width);
    EXPECT_GT(two->getContentSize().height, 1.7f * one->getContentSize().height);
    m_root->addChild(two);
    two->setPosition(100, 150);
    drawFrame();
    const Size s = two->getContentSize();
    // The short second line stands in the middle of the lower half of the box.
    int lowerLit = 0, lowerMin = 1 << 20, lowerMax = -1;
    const int top = int(150 - s.height / 2), bottom = int(150 + s.height / 2);
    for (int y = (top + bottom) / 2 + 2; y < bottom; ++y)
        for (int x = 0; x < 200; ++x)
            if (m_renderer->readPixel(x, y).r > 100) {
                ++lowerLit;
                lowerMin = std::min(lowerMin, x);
                lowerMax = std::max(lowerMax, x);
            }
    ASSERT_GT(lowerLit, 10);
    EXPECT_NEAR((lowerMin + lowerMax) / 2.0f, 100, 3);
    EXPECT_LT(lowerMax - lowerMin, 10);

    const unsigned renders = two->getRenderCount();
    two->setAlignment(TextAlignment::Left);
    EXPECT_EQ(two->getRenderCount(), renders + 1);
    drawFrame();
    lowerMin = 1 << 20;
    for (int y = (top + bottom) / 2 + 2; y < bottom; ++y)
        for (int x = 0; x < 200; ++x)
            if (m_renderer->readPixel(x, y).r > 100) lowerMin = std::min(lowerMin, x);
    EXPECT_LT(lowerMin, 100 - s.width / 2 + 6);
}

TEST_F(LabelTest, MissingFontGivesAnEmptyLabelAndOneLine) {
    ::testing::internal::CaptureStderr();
    Label* first = Label::create("Hello", "fonts/none.ttf", 20);
    Label* second = Label::create("Again", "fonts/none.ttf", 20);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isEmptyPicture());
    EXPECT_EQ(first->getContentSize(), Size());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("fonts/none.ttf"), std::string::npos) << err;
    first->setString("Changed");
    m_root->addChild(first);
    drawFrame();
    EXPECT_EQ(inkOnFrame(), 0);
}

TEST_F(LabelTest, DrawsAgainAfterTheRendererLostItsTextures) {
    Label* label = Label::create("Level 3", kFont, 28);
    m_root->addChild(label);
    label->setPosition(100, 150);
    drawFrame();
    const int before = inkOf(label).count;
    ASSERT_GT(before, 50);
    const unsigned generation = m_renderer->getGeneration();
    m_renderer->resize(200, 301);
    m_renderer->resize(200, 300);
    EXPECT_NE(m_renderer->getGeneration(), generation);
    drawFrame();
    EXPECT_EQ(inkOf(label).count, before);
    // A renderer of its own, the first one gone.
    m_renderer.reset();
    m_renderer = Renderer::createOffscreen(200, 300);
    drawFrame();
    EXPECT_EQ(inkOf(label).count, before);
}

}  // namespace

// Labels of several sizes share one open font: whichever size was set on it last, a label is
// measured and drawn as one alone at its own size, each time its text changes.
TEST_F(LabelTest, SizesSharingTheFontDrawAsLabelsAlone) {
    struct Case {
        const char* text;
        float size;
    };
    const Case cases[] = {{"Speed: 10", 32}, {"BEST", 55}, {"Time Remain: 12", 22}, {"0123456789", 45}};
    // Alone: a frame with one label, its text set twice so that it renders after the others too.
    std::vector<std::pair<Size, Ink>> alone;
    for (const Case& c : cases) {
        Label* label = Label::create(c.text, kFont, c.size);
        m_root->addChild(label);
        label->setPosition(360, 640);
        drawFrame();
        alone.emplace_back(label->getContentSize(), inkOf(label));
        label->removeFromParent();
    }
    // Together, made and changed in turn, each drawn alone again after the others were made.
    std::vector<Label*> labels;
    for (const Case& c : cases) labels.push_back(Label::create("x", kFont, c.size));
    for (size_t round = 0; round < 2; ++round)
        for (size_t i = 0; i < labels.size(); ++i) labels[i]->setString(round ? cases[i].text : "y");
    for (size_t i = 0; i < labels.size(); ++i) {
        m_root->addChild(labels[i]);
        labels[i]->setPosition(360, 640);
        drawFrame();
        const Ink ink = inkOf(labels[i]);
        EXPECT_EQ(labels[i]->getContentSize().width, alone[i].first.width) << cases[i].text;
        EXPECT_EQ(labels[i]->getContentSize().height, alone[i].first.height) << cases[i].text;
        EXPECT_EQ(ink.count, alone[i].second.count) << cases[i].text;
        EXPECT_EQ(ink.minX, alone[i].second.minX) << cases[i].text;
        EXPECT_EQ(ink.maxX, alone[i].second.maxX) << cases[i].text;
        EXPECT_EQ(ink.minY, alone[i].second.minY) << cases[i].text;
        EXPECT_EQ(ink.maxY, alone[i].second.maxY) << cases[i].text;
        labels[i]->removeFromParent();
    }
    // A size asked of the shared font measures as a font opened at that size does.
    for (const Case& c : cases) {
        TTF_Font* reference = TTF_OpenFont(kFont, int(c.size));
        ASSERT_NE(reference, nullptr);
        int w = 0, h = 0;
        TTF_SizeUTF8(reference, c.text, &w, &h);
        TTF_CloseFont(reference);
        Label* label = Label::create(c.text, kFont, c.size);
        EXPECT_EQ(label->getContentSize().width, float(w)) << c.text;
        EXPECT_EQ(label->getContentSize().height, float(h)) << c.text;
    }
}
