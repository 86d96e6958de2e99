// The director: scene changes, the fade, the frame clock, end and purge.
#include "core_fixture.h"

using namespace stage;
using coretest::kFrame;
using coretest::ProbeNode;
using coretest::ProbeScene;
using coretest::StageTest;

namespace {

// A layer that counts the input it receives.
class InputLayer : public Layer {
public:
    // Touch and keypad input are switched on before the layer enters a scene. The object is handed
    // to the autorelease pool, so it must be added to a parent before the next drain to live on.
    static InputLayer* create() {
        auto* l = new InputLayer();
        l->init();
        l->setTouchEnabled(true);
        l->setKeypadEnabled(true);
        l->autorelease();
        return l;
    }
    int touches = 0, backs = 0;
    // Adds the touches in the batch, not the calls, so two fingers in one event count as two.
    void onTouchesBegan(const std::vector<Touch*>& t) override { touches += static_cast<int>(t.size()); }
    void keyBackClicked() override { ++backs; }
};

}  // namespace

using DirectorTest = StageTest;

TEST_F(DirectorTest, replace_takes_effect_at_the_start_of_the_next_frame) {
    const int before = ProbeScene::alive;
    ProbeScene* first = ProbeScene::create();
    director()->runWithScene(first);
    EXPECT_EQ(director()->getRunningScene(), first);
    EXPECT_EQ(first->enters, 1);

    // Queued scenes are held by the director: nothing else keeps this one alive between
    // replaceScene and the frame that starts it.
    ProbeScene* second = ProbeScene::create();
    bool sawSecondRunning = false;
    ProbeNode* probe = ProbeNode::create();
    second->addChild(probe);
    // An interval of 0 means a call in each frame. The call notes which scene is running while the
    // scheduler steps, and so tells a swap before the step from one at the end of the frame.
    probe->schedule([&](float) { sawSecondRunning = director()->getRunningScene() == second; }, 0, "look");
    director()->replaceScene(second);
    EXPECT_EQ(director()->getRunningScene(), first);
    EXPECT_FALSE(second->isRunning());
    frames(1);
    EXPECT_TRUE(sawSecondRunning);  // already in the frame after the call
    EXPECT_EQ(director()->getRunningScene(), second);
    EXPECT_EQ(ProbeScene::alive, before + 1);  // the first was released
}

TEST_F(DirectorTest, the_latest_replacement_in_a_frame_wins) {
    const int before = ProbeScene::alive;
    director()->runWithScene(ProbeScene::create());
    ProbeScene* loser = ProbeScene::create();
    ProbeScene* winner = ProbeScene::create();
    // Keeps the losing scene readable after the director has dropped it. Once the frame has
    // drained the pool, a reference count of 1 is this hold alone.
    loser->retain();
    director()->replaceScene(loser);
    director()->replaceScene(winner);
    frames(1);
    EXPECT_EQ(director()->getRunningScene(), winner);
    EXPECT_EQ(loser->enters, 0);
    EXPECT_EQ(loser->getReferenceCount(), 1u);  // the director let go of it
    loser->release();
    // Of the three scenes made here, the first was replaced and the loser is freed by the release
    // above, which leaves the winner.
    EXPECT_EQ(ProbeScene::alive, before + 1);
}

// Starts each test with an old scene running and a 0.7 s fade to a new one queued. No frame is run
// in SetUp, so the transition begins with the first frame of the test itself.
class FadeTest : public StageTest {
protected:
    void SetUp() override {
        m_old = ProbeScene::create();
        m_oldLayer = InputLayer::create();
        m_old->addChild(m_oldLayer);
        director()->runWithScene(m_old);
        m_new = ProbeScene::create();
        m_newLayer = InputLayer::create();
        m_new->addChild(m_newLayer);
        director()->replaceScene(TransitionFade::create(0.7f, m_new, Color3B::BLACK));
    }
    // These pointers are borrowed. The old scene and its layer are freed when the fade ends, so a
    // test that reads them afterwards has to retain the scene first.
    ProbeScene* m_old = nullptr;
    ProbeScene* m_new = nullptr;
    InputLayer* m_oldLayer = nullptr;
    InputLayer* m_newLayer = nullptr;
};

TEST_F(FadeTest, new_scene_enters_at_once_and_the_old_one_leaves_at_the_end) {
    // Taken after SetUp, so it already counts the old and the new scene. The end value is one less
    // because the old one is gone.
    const int before = ProbeScene::alive;
    m_old->retain();  // to look at it after the director has let it go
    // The frame that swaps the transition in also counts towards its time, which is why 1 + 40 + 1
    // frames make up the full 0.7 s.
    frames(1);
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_TRUE(m_new->isRunning());
    EXPECT_TRUE(m_old->isRunning());
    frames(40);
    EXPECT_TRUE(director()->isInTransition());
    EXPECT_TRUE(m_old->isRunning());
    frames(1);  // 42 frames: 0.7 s
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_EQ(director()->getRunningScene(), m_new);
    // Exactly one exit and one enter: the new scene enters when the fade starts and must not enter
    // a second time when it takes over from the transition.
    EXPECT_EQ(m_old->exits, 1);
    EXPECT_EQ(m_new->enters, 1);
    EXPECT_EQ(m_old->getReferenceCount(), 1u);
    m_old->release();
    EXPECT_EQ(ProbeScene::alive, before - 1);
}

TEST_F(FadeTest, touches_and_back_key_are_ignored_during_the_fade) {
    frames(1);
    GLView* view = GLView::getInstance();
    // Frame and design size are equal, so the scale is 1 and the point lies well inside both
    // layers.
    view->setFrameSize(720, 1280);
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    intptr_t id = 1;
    float x = 100, y = 100;
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    director()->getKeypadDispatcher()->dispatchBackKey();
    EXPECT_EQ(m_oldLayer->touches + m_newLayer->touches, 0);
    EXPECT_EQ(m_oldLayer->backs + m_newLayer->backs, 0);
    // Completes the 42 frames of the fade. From here on only the new layer is read, because the
    // old one may have been freed with its scene.
    frames(41);
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    director()->getKeypadDispatcher()->dispatchBackKey();
    EXPECT_EQ(m_newLayer->touches, 1);
    EXPECT_EQ(m_newLayer->backs, 1);
}

TEST_F(FadeTest, picture_darkens_the_old_scene_then_lightens_the_new_one) {
    // Order -1 puts the plain colours behind the input layers. Red stands for the old scene and
    // green for the new one, so one pixel tells which is shown and how dark it is.
    m_old->addChild(LayerColor::create(Color4B(255, 0, 0, 255)), -1);
    m_new->addChild(LayerColor::create(Color4B(0, 255, 0, 255)), -1);
    GLView* view = GLView::getInstance();
    // A tenth of the design size in both directions keeps the shape and the picture small; (36,
    // 64) is then its middle.
    view->setFrameSize(72, 128);
    view->setDesignResolutionSize(720, 1280, ResolutionPolicy::NoBorder);
    director()->setOpenGLView(view);
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(72, 128);
    ASSERT_TRUE(renderer);
    // The director gets a plain pointer while the test keeps ownership.
    director()->setRenderer(renderer.get());
    struct Sample {
        int frames;                     // frames so far
        int minRed, maxRed, minGreen, maxGreen;
    };
    // The veil closes over the first 0.35 s and opens over the second. At 0.1 s red is 255 * (1 -
    // 0.286), about 182; at 0.517 s green is 255 * 0.167 / 0.35, about 121. The bounds leave room
    // for rounding and for a frame's difference.
    const Sample samples[] = {
        {6, 150, 200, 0, 10},   // 0.1 s: red under a veil of 0.1 / 0.35
        {21, 0, 10, 0, 10},     // 0.35 s: all black
        {31, 0, 10, 100, 145},  // 0.517 s: green coming back
        {42, 0, 10, 245, 255},  // the end: green
    };
    int done = 0;
    for (const Sample& s : samples) {
        // The table holds totals, so just the difference is run: 21 - 6 = 15 frames for the second
        // sample.
        frames(s.frames - done);
        done = s.frames;
        const Color4B px = renderer->readPixel(36, 64);
        SCOPED_TRACE(testing::Message() << "frame " << s.frames << " rgb " << int(px.r) << "," << int(px.g));
        EXPECT_GE(px.r, s.minRed);
        EXPECT_LE(px.r, s.maxRed);
        EXPECT_GE(px.g, s.minGreen);
        EXPECT_LE(px.g, s.maxGreen);
    }
    // Must come before the end of the test body, where the renderer is destroyed; the purge in
    // TearDown runs later and would otherwise find the director with a dangling pointer.
    director()->setRenderer(nullptr);
}

TEST_F(FadeTest, replacing_during_a_fade_finishes_it_first) {
    const int before = ProbeScene::alive;
    m_old->retain();
    m_new->retain();
    // Stops well inside the 42-frame fade, with both scenes entered.
    frames(10);
    ProbeScene* third = ProbeScene::create();
    // The running transition has to be completed before the third scene can start. Both scenes
    // therefore see a single exit, and the new one is not left entered behind the third.
    director()->replaceScene(third);
    frames(1);
    EXPECT_FALSE(director()->isInTransition());
    EXPECT_EQ(director()->getRunningScene(), third);
    EXPECT_EQ(m_old->exits, 1);
    EXPECT_EQ(m_new->exits, 1);
    m_old->release();
    m_new->release();
    EXPECT_EQ(ProbeScene::alive, before - 1);  // old and new gone, third came
}

TEST_F(DirectorTest, first_frame_after_start_has_no_time_and_a_stopped_loop_does_nothing) {
    ProbeNode* n = ProbeNode::create();
    runLayer()->addChild(n);
    n->scheduleUpdate();
    frames(1);
    director()->stopAnimation();
    // A stopped loop ignores the calls altogether: no update reaches the node and the total time
    // stays at one frame.
    frames(5);
    EXPECT_EQ(n->updates.size(), 1u);
    EXPECT_FLOAT_EQ(director()->getTotalTime(), kFrame);
    director()->startAnimation();
    frames(2);
    // The frame right after startAnimation passes 0 whatever step it is given, so time spent
    // stopped isn't made up in one jump. The total is therefore two frames, although three updates
    // arrived.
    EXPECT_EQ(n->updates, (std::vector<float>{kFrame, 0.0f, kFrame}));
    EXPECT_FLOAT_EQ(director()->getTotalTime(), 2 * kFrame);
}

TEST_F(DirectorTest, end_tears_down_the_running_scene_at_the_next_frame) {
    const int before = ProbeScene::alive;
    ProbeScene* s = ProbeScene::create();
    director()->runWithScene(s);
    // Just a request: the scene stays usable for the rest of the current frame, and the teardown
    // is done by the next mainLoop.
    director()->end();
    EXPECT_FALSE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), s);
    frames(1);
    EXPECT_TRUE(director()->isEnded());
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(ProbeScene::alive, before);
    const float t = director()->getTotalTime();
    // Once ended, the loop no longer advances the clock.
    frames(3);
    EXPECT_EQ(director()->getTotalTime(), t);
}

TEST_F(DirectorTest, purge_clears_scene_pending_scene_and_time) {
    const int before = ProbeScene::alive;
    director()->runWithScene(ProbeScene::create());
    frames(3);
    director()->replaceScene(ProbeScene::create());
    // No frame runs between the replacement and the purge, so the second scene is still pending.
    // Purge has to release it as well as the running one, and drain the pool, without help from
    // another mainLoop.
    director()->purge();
    EXPECT_EQ(director()->getRunningScene(), nullptr);
    EXPECT_EQ(director()->getNextScene(), nullptr);
    EXPECT_EQ(director()->getTotalTime(), 0.0f);
    EXPECT_EQ(director()->getTotalFrames(), 0u);
    EXPECT_EQ(ProbeScene::alive, before);
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 0u);
}

// Scenes full of moving, stepping nodes come and go; nothing stays behind.
TEST_F(DirectorTest, creating_and_replacing_scenes_leaks_nothing) {
    const int nodesBefore = ProbeNode::alive;
    const int scenesBefore = ProbeScene::alive;
    // No scene is running in round 0, so the first replacement starts from an empty director. The
    // 5 frames of a round are fewer than the 12 of a 0.2 s fade, so the scenes after rounds 1 and
    // 3 arrive in mid-fade.
    for (int round = 0; round < 6; ++round) {
        ProbeScene* s = ProbeScene::create();
        Layer* layer = LayerColor::create(Color4B(0, 0, 0, 255));
        s->addChild(layer);
        for (int i = 0; i < 20; ++i) {
            ProbeNode* n = ProbeNode::create();
            // Spreads the nodes over three drawing orders, 0 to 2.
            layer->addChild(n, i % 3);
            n->runAction(RepeatForever::create(Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)),
                                                                 CallFuncN::create([](Node*) {}))));
            n->scheduleUpdate();
        }
        if (round % 2) director()->replaceScene(TransitionFade::create(0.2f, s));
        else director()->replaceScene(s);
        frames(5);
    }
    // Lets the last fade, begun in round 5, run out before the purge.
    frames(20);
    director()->purge();
    EXPECT_EQ(ProbeNode::alive, nodesBefore);
    EXPECT_EQ(ProbeScene::alive, scenesBefore);
    // Each node had asked for updates; an entry left in the scheduler would point to a node that
    // no longer exists.
    EXPECT_EQ(director()->getScheduler()->entryCount(), 0u);
}
