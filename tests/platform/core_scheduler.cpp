// Scheduled steps: per-frame and interval steps, pause, removal from steps, frame order.
#include "core_fixture.h"

using namespace stage;
using coretest::kFrame;
using coretest::ProbeNode;
using coretest::StageTest;

// Drives the director frame by frame and checks when scheduled callbacks fire and with what time.
// SetUp puts a running layer in place, and addProbe hangs nodes on it, since a node outside the
// running scene gets no steps. The callbacks capture the test's locals by reference and record
// into them, and frames() then advances the clock by the default frame time or a given one. Most
// checks therefore count frames on both sides of the moment a step is due.
class SchedulerTest : public StageTest {
protected:
    void SetUp() override { m_layer = runLayer(); }
    // The layer holds the probe, so the returned pointer stays valid across frames until the probe
    // is removed from it.
    ProbeNode* addProbe() {
        ProbeNode* n = ProbeNode::create();
        m_layer->addChild(n);
        return n;
    }
    Layer* m_layer = nullptr;
};

TEST_F(SchedulerTest, interval_step_fires_with_its_accumulated_time_and_starts_again) {
    Node* n = addProbe();
    std::vector<float> handed;
    // The step is due at 0.25 s, which the third 0.1 s frame passes, so it is handed 0.3. The
    // excess of 0.05 is dropped: were it carried over, two more frames would reach 0.25 and fire
    // too early.
    n->schedule([&](float dt) { handed.push_back(dt); }, 0.25f, "step");
    frames(2, 0.1f);
    EXPECT_TRUE(handed.empty());
    frames(1, 0.1f);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_NEAR(handed[0], 0.3f, 1e-5f);
    frames(2, 0.1f);
    EXPECT_EQ(handed.size(), 1u);  // 0.2 s since it fired: not yet
    frames(1, 0.1f);
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_NEAR(handed[1], 0.3f, 1e-5f);
}

TEST_F(SchedulerTest, a_long_interval_fires_in_the_frame_that_reaches_it) {
    Node* n = addProbe();
    unsigned long firedAt = 0;
    n->schedule([&](float) { firedAt = director()->getTotalFrames(); }, 35.0f, "speed");
    // At 60 frames a second, 35 s are 2100 frames. One frame less must not fire, so rounding
    // gathered over thousands of additions may not shift the moment.
    frames(2099);
    EXPECT_EQ(firedAt, 0u);
    frames(1);
    EXPECT_EQ(firedAt, 2100u);
}

TEST_F(SchedulerTest, update_runs_every_frame_with_the_frame_time) {
    ProbeNode* n = addProbe();
    n->scheduleUpdate();
    n->scheduleUpdate();  // once is enough
    frames(3, 0.02f);
    EXPECT_EQ(n->updates, (std::vector<float>{0.02f, 0.02f, 0.02f}));
    EXPECT_TRUE(n->isScheduled(""));
    n->unscheduleUpdate();
    frames(1);
    EXPECT_EQ(n->updates.size(), 3u);
}

TEST_F(SchedulerTest, scheduling_a_key_again_replaces_the_step) {
    Node* n = addProbe();
    int a = 0, b = 0;
    n->schedule([&](float) { ++a; }, 0, "k");
    // The interval 0 means once a frame; the second callback takes over the key before any frame
    // has run, so the first is not called at all.
    n->schedule([&](float) { ++b; }, 0, "k");
    frames(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    n->unschedule("k");
    EXPECT_FALSE(n->isScheduled("k"));
    frames(1);
    EXPECT_EQ(b, 2);
}

TEST_F(SchedulerTest, pause_stops_steps_and_their_clock_until_resume) {
    ProbeNode* n = addProbe();
    int fired = 0;
    n->scheduleUpdate();
    n->schedule([&](float) { ++fired; }, 0.5f, "half");
    // Half a second is 30 frames. These 20 count, the 60 paused ones do not, and 9 more make 29,
    // so the tenth after resuming fires the step.
    frames(20);
    n->pauseSchedulerAndActions();
    frames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(n->updates.size(), 20u);
    n->resumeSchedulerAndActions();
    frames(9);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(n->updates.size(), 30u);
}

TEST_F(SchedulerTest, steps_of_nodes_outside_the_running_scene_do_not_run) {
    ProbeNode* loose = ProbeNode::create();
    // The drain at the end of a frame would otherwise destroy the node, and the check would read a
    // dead object.
    loose->retain();
    loose->scheduleUpdate();
    frames(2);
    EXPECT_TRUE(loose->updates.empty());
    loose->release();
}

TEST_F(SchedulerTest, step_removing_its_own_node_and_a_sibling) {
    // Taken before the three probes exist, so before + 1 afterwards means that only the third is
    // left.
    const int before = ProbeNode::alive;
    ProbeNode* first = addProbe();
    ProbeNode* second = addProbe();
    ProbeNode* third = addProbe();
    second->scheduleUpdate();
    third->scheduleUpdate();
    first->schedule(
        [&](float) {
            // Both removals happen while the scheduler is walking its steps, one of them ending
            // the step that is running; the third node must still get its update exactly once in
            // that frame.
            second->removeFromParentAndCleanup(true);
            first->removeFromParentAndCleanup(true);
        },
        0, "sweep");
    frames(1);
    EXPECT_EQ(ProbeNode::alive, before + 1);
    EXPECT_EQ(third->updates.size(), 1u);
    frames(1);
    EXPECT_EQ(third->updates.size(), 2u);
}

TEST_F(SchedulerTest, steps_scheduled_during_a_frame_start_in_the_next) {
    Node* n = addProbe();
    int inner = 0;
    n->schedule(
        [&](float) {
            // The guard matters because scheduling a key again would replace the inner step in
            // each frame.
            if (!n->isScheduled("inner")) n->schedule([&](float) { ++inner; }, 0, "inner");
        },
        0, "outer");
    frames(1);
    EXPECT_EQ(inner, 0);
    frames(1);
    EXPECT_EQ(inner, 1);
}

// In one frame: actions, then per-frame steps, then interval steps, then the pool drains.
TEST_F(SchedulerTest, frame_runs_actions_then_steps_then_intervals_then_drains) {
    ProbeNode* n = addProbe();
    std::vector<std::string> order;
    // Starts at -1, which no pool size can be, so the last check proves that the action ran.
    int poolSizeSeen = -1;
    // Writes to the log when destroyed, which makes the drain visible in the same list as the
    // steps.
    class Marker : public Ref {
    public:
        explicit Marker(std::vector<std::string>* log) : m_log(log) {}
        ~Marker() override { m_log->push_back("drained"); }

    private:
        std::vector<std::string>* m_log;
    };
    // Half a frame is shorter than one frame but not 0, so this counts as an interval step and is
    // due in the first frame. It is scheduled before the per-frame step and still has to run after
    // it.
    n->schedule(
        [&](float) {
            order.push_back("interval");
            (new Marker(&order))->autorelease();
        },
        kFrame / 2, "interval");
    n->schedule([&](float) { order.push_back("every frame"); }, 0, "frame");
    n->runAction(CallFunc::create([&] {
        order.push_back("action");
        poolSizeSeen = static_cast<int>(AutoreleasePool::getInstance()->size());
    }));
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"action", "every frame", "interval", "drained"}));
    EXPECT_GE(poolSizeSeen, 0);
}
