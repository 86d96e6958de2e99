// A scene change without a fade that waits for its pictures (Director::setSceneChangeWait): the
// old scene is drawn and takes input while the new scene's pictures are read a step a frame, the
// world stands still meanwhile, and the change then happens as it would have at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render_fixture.h"

using namespace stage;
using render_test::near;
using render_test::RenderTest;

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr int kSide = 100;
constexpr size_t kPictureBytes = size_t(kSide) * kSide * 4;
const Color4B kOld{200, 40, 40, 255};
constexpr const Color4B* kColours = render_test::PictureRow::kColours;

// A scene that counts its entries and the steps it was given.
class CountingScene : public Scene {
public:
    static CountingScene* create() {
        auto* scene = new CountingScene();
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        Scene::onEnter();
        ++entered;
        scheduleUpdate();
    }
    void update(float) override { ++steps; }
    int entered = 0;
    int steps = 0;
};

// A layer that counts the back keys it gets.
class BackCounter : public Layer {
public:
    static BackCounter* create() {
        auto* layer = new BackCounter();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void keyBackClicked() override { ++backs; }
    int backs = 0;
};

int s_hookCalls = 0;
float countingHook(float dt) {
    ++s_hookCalls;
    return dt;
}

class SceneWaitTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        setView(72, 128, 720, 1280);
        // One picture's pixels a frame: each is read in one frame and uploaded in the next.
        m_renderer->setReadAheadBandBytes(kPictureBytes);
        director()->setRenderer(m_renderer.get());
        m_row.write(path("gfx/wait"), kSide);
        m_old = CountingScene::create();
        m_old->addChild(LayerColor::create(kOld));
        director()->runWithScene(m_old);
        frames(2);
        s_hookCalls = 0;
    }
    void TearDown() override {
        director()->setRenderer(nullptr);
        director()->purge();
        TextureCache::getInstance()->removeUnusedTextures();
        RenderTest::TearDown();
    }
    static Director* director() { return Director::getInstance(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) director()->mainLoop(kFrame);
    }
    // The three pictures side by side at design points (120 + 240 i, 640).
    CountingScene* pictureScene() {
        CountingScene* scene = CountingScene::create();
        m_row.addTo(scene);
        return scene;
    }
    int unread() const { return m_row.unread(*m_renderer); }
    Color4B pictureOnScreen(int i) { return render_test::PictureRow::onScreen(*m_renderer, i); }
    // Frames run until the scene is the running one (at most limit).
    static int framesUntilRunning(Scene* scene, int limit = 40) {
        int n = 0;
        while (director()->getRunningScene() != scene && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
    void expectShownOnce() {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(near(pictureOnScreen(i), kColours[i])) << "picture " << i;
            EXPECT_EQ(m_row.sprites[size_t(i)]->getTexture()->getLoadCount(), 1u) << "picture " << i;
        }
    }
    render_test::PictureRow m_row;
    CountingScene* m_old = nullptr;
};

// Each picture takes a frame to read and one to upload; the frame after the last finds none.
constexpr int kFramesToReadThree = 3 * 2 + 1;

TEST_F(SceneWaitTest, the_new_scene_runs_once_its_pictures_are_read_or_at_once_where_it_may_not_wait) {
    struct Case {
        const char* name;
        int wait;                                  // setSceneChangeWait
        bool fade, drawn, renderer;
        size_t budget;                             // pixels read ahead a frame
        int framesUntilRunning;                    // mainLoops until the scene (or its fade) runs
    };
    const Case cases[] = {
        {"off", 0, false, true, true, kPictureBytes, 1},
        {"on", 60, false, true, true, kPictureBytes, kFramesToReadThree + 1},
        {"small pictures share a frame", 60, false, true, true, Renderer::kReadAheadBandBytes, 1 + 1},
        {"bounded", 3, false, true, true, kPictureBytes, 3 + 1},
        {"a fade", 60, true, true, true, kPictureBytes, 1},
        {"frames not drawn", 60, false, false, true, kPictureBytes, 1},
        {"no renderer at all", 60, false, true, false, kPictureBytes, Director::kUndrawnStepsWaited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director()->setSceneChangeWait(c.wait);
        director()->setFramesDrawn(c.drawn);
        m_renderer->setReadAheadBandBytes(c.budget);
        if (!c.renderer) director()->setRenderer(nullptr);
        CountingScene* next = pictureScene();
        Scene* requested = c.fade ? static_cast<Scene*>(TransitionFade::create(0.5f, next, Color3B::BLACK)) : next;
        director()->replaceScene(requested);
        EXPECT_EQ(framesUntilRunning(requested), c.framesUntilRunning);
        EXPECT_EQ(next->entered, 1);
        frames(1);
        if (c.renderer && !c.fade) expectShownOnce();
        director()->setFramesDrawn(true);
        m_renderer->setReadAheadBandBytes(kPictureBytes);
        director()->setRenderer(m_renderer.get());
        // Back to a plain scene for the next case, and nothing left of this one's pictures.
        director()->setSceneChangeWait(0);
        CountingScene* plain = CountingScene::create();
        director()->replaceScene(plain);
        frames(40);
        ASSERT_EQ(director()->getRunningScene(), plain);
        m_row.sprites.clear();
        TextureCache::getInstance()->removeUnusedTextures();
    }
}

// While it waits the old scene is drawn, and the new one's pictures are read but not shown; the
// world stands still: no steps of the old scene, no frame hook, no time. Once it runs each
// picture was read once.
TEST_F(SceneWaitTest, the_old_scene_shows_and_the_world_stands_still_while_it_waits) {
    director()->setSceneChangeWait(60);
    director()->setFrameHook(&countingHook);
    const int oldSteps = m_old->steps;
    const unsigned long totalFrames = director()->getTotalFrames();
    const float totalTime = director()->getTotalTime();
    CountingScene* next = pictureScene();
    director()->replaceScene(next);
    for (int frame = 1; frame <= kFramesToReadThree; ++frame) {
        frames(1);
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_TRUE(director()->isSceneChangeWaiting() || frame == kFramesToReadThree);
        EXPECT_EQ(director()->getRunningScene(), m_old);
        EXPECT_FALSE(next->isRunning());
        EXPECT_EQ(unread(), 3 - std::min(frame, 6) / 2);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(near(pictureOnScreen(i), kOld)) << "picture " << i;
    }
    EXPECT_EQ(m_old->steps, oldSteps);
    EXPECT_EQ(s_hookCalls, 0);
    EXPECT_EQ(director()->getTotalFrames(), totalFrames);
    EXPECT_EQ(director()->getTotalTime(), totalTime);

    frames(1);
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_EQ(s_hookCalls, 1);                     // the step the scene entered in, as without the wait
    EXPECT_EQ(next->steps, 1);
    EXPECT_EQ(director()->getTotalFrames(), totalFrames + 1);
    expectShownOnce();
    director()->setFrameHook(nullptr);
}

// Cut short by its bound half way through a picture: that one goes up before the first frame
// of the new scene, the others are read as they are drawn; none twice.
// The same when it enters in a step that draws nothing (catch-up): the upload waits for the
// next drawn frame.
TEST_F(SceneWaitTest, a_wait_cut_short_leaves_nothing_half_done) {
    for (const bool enterUndrawn : {false, true}) {
        SCOPED_TRACE(enterUndrawn ? "entered undrawn" : "entered drawn");
        director()->setSceneChangeWait(3);         // read, upload, read: the second one in memory
        CountingScene* next = pictureScene();
        director()->replaceScene(next);
        frames(3);
        EXPECT_EQ(unread(), 2);
        if (enterUndrawn) {
            director()->setRenderer(nullptr);
            frames(2);
            EXPECT_EQ(director()->getRunningScene(), next);
            director()->setRenderer(m_renderer.get());
        }
        frames(1);
        EXPECT_EQ(director()->getRunningScene(), next);
        expectShownOnce();
        // A scene of nothing to read in between, and the pictures let go.
        director()->setSceneChangeWait(0);
        director()->replaceScene(CountingScene::create());
        frames(2);
        m_row.sprites.clear();
        TextureCache::getInstance()->removeUnusedTextures();
    }
}

// Catch-up steps drawn by no renderer (all but the last of a slow frame) keep it waiting; the
// drawn frames go on reading.
TEST_F(SceneWaitTest, steps_without_a_renderer_between_drawn_frames_keep_it_waiting) {
    director()->setSceneChangeWait(60);
    CountingScene* next = pictureScene();
    director()->replaceScene(next);
    int drawn = 0;
    while (director()->getRunningScene() != next && drawn < 40) {
        director()->setRenderer(nullptr);
        frames(Director::kUndrawnStepsWaited - 1);
        director()->setRenderer(m_renderer.get());
        frames(1);
        ++drawn;
    }
    EXPECT_EQ(drawn, kFramesToReadThree + 1);
    expectShownOnce();
}

// Touches and keys wait with the scene, as during a fade: a second tap on the button that asked
// for it would make a second one.
TEST_F(SceneWaitTest, input_is_held_off_while_it_waits) {
    BackCounter* keys = BackCounter::create();
    keys->setKeypadEnabled(true);
    m_old->addChild(keys);
    int taps = 0;
    const std::string buttonFile = path("gfx/button.png");
    render_test::writeSolid(buttonFile, kSide, kSide, kOld);
    MenuItemSprite* button = MenuItemSprite::create(Sprite::create(buttonFile), Sprite::create(buttonFile),
                                                    [&taps](Ref*) { ++taps; });
    ASSERT_NE(button, nullptr);
    Menu* menu = Menu::create(button);
    menu->setPosition(360, 640);
    m_old->addChild(menu);
    frames(1);
    auto tap = [] {
        intptr_t id = 1;
        const Vec2 at = GLView::getInstance()->designToFrame(Vec2(360, 640));
        float x = at.x, y = at.y;
        GLView::getInstance()->handleTouchesBegin(1, &id, &x, &y);
        GLView::getInstance()->handleTouchesEnd(1, &id, &x, &y);
    };
    tap();
    director()->getKeypadDispatcher()->dispatchBackKey();
    ASSERT_EQ(taps, 1);
    ASSERT_EQ(keys->backs, 1);

    director()->setSceneChangeWait(60);
    CountingScene* next = pictureScene();
    director()->replaceScene(next);
    frames(2);
    ASSERT_TRUE(director()->isSceneChangeWaiting());
    tap();
    director()->getKeypadDispatcher()->dispatchBackKey();
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(keys->backs, 1);
    EXPECT_EQ(framesUntilRunning(next), kFramesToReadThree - 2 + 1);
}

// A change asked for while another waits (a network answer, say) takes its place and waits
// afresh; the first is let go without ever entering.
TEST_F(SceneWaitTest, a_later_change_takes_the_waiting_ones_place) {
    director()->setSceneChangeWait(60);
    CountingScene* first = pictureScene();
    first->retain();
    director()->replaceScene(first);
    frames(3);
    const unsigned waiting = first->getReferenceCount();

    CountingScene* second = CountingScene::create();
    Label* label = Label::create("WAIT", render_test::kFont, 30);
    second->addChild(label);
    director()->replaceScene(second);
    EXPECT_EQ(first->getReferenceCount(), waiting - 1);
    // The first one's picture in memory goes up first, the label's text is made in the next
    // frame with nothing to read; the frame after that it enters.
    EXPECT_EQ(framesUntilRunning(second), 3);
    EXPECT_EQ(first->entered, 0);
    EXPECT_EQ(first->getReferenceCount(), 1u);     // only this test's, once the pool has drained
    EXPECT_EQ(label->getRenderCount(), 1u);
    first->release();
}

// A one-line label of the waiting scene renders its text in the first frame it waits, not where
// it is made, and not again when it first shows; its size is known from the start.
TEST_F(SceneWaitTest, labels_render_their_text_in_the_first_frame_the_scene_waits) {
    director()->setSceneChangeWait(60);
    CountingScene* next = CountingScene::create();
    Label* label = Label::create("READY", render_test::kFont, 40);
    label->setPosition(360, 640);
    next->addChild(label);
    EXPECT_EQ(label->getRenderCount(), 0u);
    const Size measured = label->getContentSize();
    EXPECT_GT(measured.width, 0);
    director()->replaceScene(next);
    frames(1);
    EXPECT_FALSE(next->isRunning());
    EXPECT_EQ(label->getRenderCount(), 1u);
    EXPECT_EQ(label->getContentSize().width, measured.width);
    EXPECT_EQ(label->getContentSize().height, measured.height);
    frames(2);
    EXPECT_EQ(director()->getRunningScene(), next);
    EXPECT_EQ(label->getRenderCount(), 1u);
}

// Taken down while a scene waits: the waiting scene is let go without entering, the setting goes
// back to its first state.
TEST_F(SceneWaitTest, purge_lets_the_waiting_scene_go) {
    director()->setSceneChangeWait(60);
    CountingScene* next = pictureScene();
    next->retain();
    director()->replaceScene(next);
    frames(2);
    ASSERT_TRUE(director()->isSceneChangeWaiting());
    director()->purge();
    EXPECT_EQ(next->getReferenceCount(), 1u);
    EXPECT_EQ(next->entered, 0);
    EXPECT_EQ(director()->getNextScene(), nullptr);
    EXPECT_EQ(director()->getSceneChangeWait(), 0);
    next->release();
    director()->setRenderer(m_renderer.get());
}

}  // namespace
