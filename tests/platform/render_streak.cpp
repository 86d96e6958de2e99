// Motion streaks: points recorded past the minimum segment, aged out after the fade time,
// updated by the scheduler once entered, drawn as a strip fading towards its tail.
#include <string>

#include "platform/render_fixture.h"

using namespace stage;
using render_test::near;

namespace {

using StreakTest = render_test::RenderTest;

TEST_F(StreakTest, RecordsMovesLongerThanTheMinimumSegmentAndForgetsOldPoints) {
    MotionStreak* streak = MotionStreak::create(0.5f, 10, 8, Color3B::RED, "");
    streak->update(0);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->setPosition(5, 0);  // closer than the minimum segment
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->setPosition(20, 0);
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 2u);
    streak->setPosition(40, 0);
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 3u);
    // The first point is 0.5 s old now and dies; the others live on.
    streak->update(0.2f);
    EXPECT_EQ(streak->getPointCount(), 2u);
    // Standing still, every point dies but the one where it stands.
    streak->update(1.0f);
    EXPECT_EQ(streak->getPointCount(), 1u);
    streak->reset();
    EXPECT_EQ(streak->getPointCount(), 0u);
    EXPECT_FLOAT_EQ(streak->getFadeTime(), 0.5f);
    EXPECT_FLOAT_EQ(streak->getStroke(), 8);
    EXPECT_EQ(streak->getColor(), Color3B::RED);
}

TEST_F(StreakTest, KeepsNoPointsWhileNoFrameIsDrawn) {
    MotionStreak* streak = MotionStreak::create(0.5f, 10, 8, Color3B::RED, "");
    streak->update(0);
    Director::getInstance()->setFramesDrawn(false);
    streak->setPosition(40, 0);
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 0u);
    Director::getInstance()->setFramesDrawn(true);
    streak->update(0.1f);
    EXPECT_EQ(streak->getPointCount(), 1u) << "recording again from where it stands";
}

TEST_F(StreakTest, UpdatesItselfOnceInTheRunningScene) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    MotionStreak* streak = MotionStreak::create(1.0f, 2, 8, Color3B::WHITE, "");
    scene->addChild(streak);
    director->runWithScene(scene);
    for (int frame = 0; frame < 10; ++frame) {
        streak->setPosition(float(10 * frame), 100);
        director->mainLoop(1.0f / 60);
    }
    EXPECT_GE(streak->getPointCount(), 9u);
    director->purge();
}

TEST_F(StreakTest, DrawsAStripThatFadesTowardsItsTail) {
    render_test::writeSolid(path("gfx/streak.png"), 8, 8, Color4B(255, 255, 255, 255));
    Node* parent = Node::create();
    m_root->addChild(parent);
    parent->setPosition(0, 50);  // the points are in the parent's space
    MotionStreak* streak = MotionStreak::create(1.0f, 4, 12, Color3B(255, 0, 0), "gfx/streak.png");
    ASSERT_NE(streak->getTexture(), nullptr);
    parent->addChild(streak);
    for (int step = 0; step <= 16; ++step) {
        streak->setPosition(20.0f + 10.0f * step, 100);  // design (20..180, 150)
        streak->update(1.0f / 17);
    }
    drawFrame();
    const Color4B head = m_renderer->readPixel(175, 150);
    const Color4B middle = m_renderer->readPixel(100, 150);
    const Color4B tail = m_renderer->readPixel(30, 150);
    EXPECT_GT(head.r, 200);
    EXPECT_LT(head.g, 8);
    EXPECT_LT(head.b, 8);
    EXPECT_GT(head.r, middle.r + 40);
    EXPECT_GT(middle.r, tail.r + 40);
    // Half the stroke either side of the line, nothing beyond.
    EXPECT_GT(m_renderer->readPixel(175, 146).r, 150);
    EXPECT_TRUE(near(m_renderer->readPixel(175, 140), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(175, 160), Color4B(0, 0, 0, 255)));
    EXPECT_TRUE(near(m_renderer->readPixel(175, 100), Color4B(0, 0, 0, 255)));

    // Forgotten points draw nothing; a hidden streak neither.
    streak->setOpacity(0);
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(175, 150), Color4B(0, 0, 0, 255)));
    streak->setOpacity(255);
    streak->reset();
    drawFrame();
    EXPECT_TRUE(near(m_renderer->readPixel(175, 150), Color4B(0, 0, 0, 255)));
}

TEST_F(StreakTest, WithoutItsPictureTheStripIsPlainColour) {
    ::testing::internal::CaptureStderr();
    MotionStreak* streak = MotionStreak::create(2.0f, 1, 10, Color3B(0, 255, 0), "gfx/none.png");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(streak->getTexture(), nullptr);
    m_root->addChild(streak);
    streak->setPosition(50, 50);
    streak->update(0);
    streak->setPosition(50, 250);
    streak->update(0.01f);
    drawFrame();
    EXPECT_GT(m_renderer->readPixel(50, 150).g, 200);
    EXPECT_TRUE(near(m_renderer->readPixel(70, 150), Color4B(0, 0, 0, 255)));
}

}  // namespace
