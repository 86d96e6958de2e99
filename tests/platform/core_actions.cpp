// Actions: timing, easing values, composites, pause and removal from call-backs.
#include "core_fixture.h"

using namespace stage;
using coretest::kFrame;
using coretest::ProbeNode;
using coretest::StageTest;

// An action advances only once its node has entered a running scene, so SetUp starts one before
// each test body. TearDown is inherited from StageTest and purges the director, which also ends
// the life of the layer and its nodes.
class ActionTest : public StageTest {
protected:
    void SetUp() override { m_layer = runLayer(); }
    // The layer keeps the node alive across the pool drains of later frames, so the caller gets a
    // borrowed pointer and has nothing to release. The node starts at (0, 0), which the expected
    // positions in the tests rely on.
    Node* addNode() {
        Node* n = Node::create();
        m_layer->addChild(n);
        return n;
    }
    Layer* m_layer = nullptr;
};

TEST(EasingTest, elastic_curves_at_chosen_fractions) {
    // One fraction and period with the expected result of both curves. The two mirror each other,
    // in(t) = 1 - out(1 - t): at t = 0.5 that gives 1 - 1.015625 = -0.015625.
    struct Case {
        float t, period, out, in;
    };
    // The out values follow 2^(-10t) * sin((t - p/4) * 2pi / p) + 1. For t = 0.5 and p = 0.3 the
    // factor is 1/32 and the sine is that of 150 degrees, 0.5, so the result is 1 + 0.015625. At t
    // = 0.3 it is 1 - 1/8 = 0.875.
    const Case cases[] = {
        {0.0f, 0.3f, 0.0f, 0.0f},           {1.0f, 0.3f, 1.0f, 1.0f},
        {0.5f, 0.3f, 1.015625f, -0.015625f}, {0.3f, 0.3f, 0.875f, -0.00390625f},
        {0.9f, 0.3f, 0.998046875f, -0.25f},  {0.1f, 1.3f, 0.557272f, -0.000692588f},
        {0.0f, 1.3f, 0.0f, 0.0f},           {1.0f, 1.3f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.t << " p=" << c.period);
        EXPECT_NEAR(easeElasticOut(c.t, c.period), c.out, 1e-5f);
        EXPECT_NEAR(easeElasticIn(c.t, c.period), c.in, 1e-5f);
    }
    // The ends are compared without tolerance because an eased action must land on its target and
    // start from its origin with no residue from the sine term.
    EXPECT_EQ(easeElasticOut(1.0f, 1.3f), 1.0f);  // exactly
    EXPECT_EQ(easeElasticIn(0.0f, 0.3f), 0.0f);
}

TEST_F(ActionTest, eased_move_follows_the_curve_and_ends_exactly) {
    Node* out = addNode();
    Node* in = addNode();
    out->runAction(EaseElasticOut::create(MoveTo::create(1.0f, Vec2(100, 0)), 0.3f));
    in->runAction(EaseElasticIn::create(MoveTo::create(1.0f, Vec2(100, 0)), 0.3f));
    // Thirty frames of 1/60 s are half of the move, so the positions are 100 times the table
    // values for t = 0.5 in the easing test.
    frames(30);
    EXPECT_NEAR(out->getPositionX(), 101.5625f, 1e-3f);  // overshoots
    EXPECT_NEAR(in->getPositionX(), -1.5625f, 1e-3f);    // pulls back first
    frames(30);
    // Exact equality holds even though sixty float steps of 1/60 need not add up to exactly 1: the
    // last step has to use the end value itself.
    EXPECT_EQ(out->getPosition(), Vec2(100, 0));
    EXPECT_EQ(in->getPosition(), Vec2(100, 0));
    // A finished action is taken off its node, so the count falls back to zero without a stop
    // call.
    EXPECT_EQ(out->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, timed_actions_at_half_time_and_at_the_end) {
    Node* mover = addNode();
    Node* scaler = addNode();
    Node* fader = addNode();
    Node* turner = addNode();
    mover->setPosition(10, 10);
    mover->runAction(MoveBy::create(1.0f, Vec2(100, -10)));
    scaler->runAction(ScaleTo::create(1.0f, 3.0f, 0.0f));
    fader->runAction(FadeOut::create(1.0f));
    turner->setRotation(10);
    turner->runAction(RotateBy::create(1.0f, -90));
    // Half time gives the mean of start and end: x is 10 + 50, the scales go from 1 to 2 and 0.5,
    // and the rotation is 10 - 45 = -35. Opacity would be 127.5, hence the tolerance of 1 for
    // rounding either way.
    frames(30);
    EXPECT_NEAR(mover->getPositionX(), 60, 1e-3f);
    EXPECT_NEAR(scaler->getScaleX(), 2, 1e-4f);
    EXPECT_NEAR(scaler->getScaleY(), 0.5f, 1e-4f);
    EXPECT_NEAR(fader->getOpacity(), 127, 1);
    EXPECT_NEAR(turner->getRotation(), -35, 1e-3f);
    frames(29);
    EXPECT_NE(mover->getPosition(), Vec2(110, 0));  // one frame short of the second
    frames(1);
    // Relative actions end at start plus delta, (10 + 100, 10 - 10) here and 10 - 90 = -80 for the
    // rotation, compared exactly.
    EXPECT_EQ(mover->getPosition(), Vec2(110, 0));
    EXPECT_EQ(scaler->getScaleX(), 3.0f);
    EXPECT_EQ(fader->getOpacity(), 0);
    EXPECT_EQ(turner->getRotation(), -80.0f);
}

TEST_F(ActionTest, bezier_passes_the_cubic_through_absolute_control_points) {
    Node* n = addNode();
    // The curve starts where the node stands, at (0, 0), so the start point adds nothing to the
    // sums below.
    BezierConfig config;
    config.controlPoint_1 = Vec2(0, 100);
    config.controlPoint_2 = Vec2(100, 100);
    config.endPosition = Vec2(100, 0);
    n->runAction(BezierTo::create(1.0f, config));
    frames(15);
    // t = 1/4: x = 3(3/4)(1/16)100 + 1/64 100, y = (3(9/16)(1/4) + 3(3/4)(1/16))100
    EXPECT_NEAR(n->getPositionX(), 15.625f, 1e-2f);
    EXPECT_NEAR(n->getPositionY(), 56.25f, 1e-2f);
    // At t = 1/2 both middle weights are 3/8 and the last is 1/8: x = 37.5 + 12.5 = 50 and y =
    // 37.5 + 37.5 = 75.
    frames(15);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-2f);
    EXPECT_NEAR(n->getPositionY(), 75, 1e-2f);
    frames(30);
    EXPECT_EQ(n->getPosition(), Vec2(100, 0));
}

TEST_F(ActionTest, sequence_runs_instant_steps_in_the_frame_that_reaches_them) {
    Node* n = addNode();
    std::vector<unsigned long> calls;
    // Stores the number of the frame in which it is called. The count starts at zero for the test
    // because the purge after the previous test resets it.
    auto record = [&] { calls.push_back(director()->getTotalFrames()); };
    // Steps fall due at 0.5 s, frame 30, for the delay and both calls, and at 0.75 s, frame 45,
    // for the move and the last call. An instant step must not cost a frame of its own, or the
    // second call would be recorded as 31.
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create(record), CallFunc::create(record),
                                  MoveBy::create(0.25f, Vec2(60, 0)), CallFunc::create(record)));
    frames(29);
    EXPECT_TRUE(calls.empty());
    frames(1);
    EXPECT_EQ(calls, (std::vector<unsigned long>{30, 30}));
    frames(15);
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls.back(), 45u);
    EXPECT_EQ(n->getPositionX(), 60.0f);
}

TEST_F(ActionTest, sequence_hands_left_over_time_to_the_next_step) {
    Node* n = addNode();
    n->runAction(Sequence::create(MoveBy::create(0.25f, Vec2(100, 0)), MoveBy::create(0.25f, Vec2(0, 100))));
    // The first move ends at 0.25 s, inside the second frame. The remaining 0.15 s of 0.25 s are
    // 60% of the second move, so y is 60; dropping the rest of the frame would leave y at 0.
    frames(2, 0.2f);  // 0.4 s: the second move is 0.15 s in
    EXPECT_EQ(n->getPositionX(), 100.0f);
    EXPECT_NEAR(n->getPositionY(), 60, 1e-3f);
}

TEST_F(ActionTest, spawn_runs_together_for_the_longest_duration) {
    Node* n = addNode();
    bool after = false;
    n->runAction(Sequence::create(Spawn::create(MoveBy::create(1.0f, Vec2(100, 0)), FadeOut::create(0.5f)),
                                  CallFunc::create([&] { after = true; })));
    // The fade is over at half time while the move is half done. The spawn as a whole lasts as
    // long as its longest member, so the call after it waits for frame 60.
    frames(30);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_NEAR(n->getPositionX(), 50, 1e-3f);
    frames(29);
    EXPECT_FALSE(after);
    frames(1);
    EXPECT_TRUE(after);
    EXPECT_EQ(n->getPositionX(), 100.0f);
}

TEST_F(ActionTest, repeat_for_ever_restarts_with_the_time_left_over) {
    Node* turner = addNode();
    Node* ticker = addNode();
    int ticks = 0;
    turner->runAction(RepeatForever::create(RotateBy::create(0.5f, 90)));
    ticker->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++ticks; }))));
    // Each step is longer than one or two rounds of the ticker, so several rounds must fit into a
    // single frame. 1.25 s are 2.5 turns of 90 degrees, 225, and 12 full delays of 0.1 s with half
    // of one left.
    frames(5, 0.25f);  // 1.25 s
    EXPECT_NEAR(turner->getRotation(), 225, 1e-3f);
    EXPECT_EQ(ticks, 12);
    EXPECT_EQ(turner->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, repeat_of_an_instant_runs_once_a_frame) {
    Node* n = addNode();
    int calls = 0;
    // The inner sequence has no duration, so using up the frame's time can't end the repeat. One
    // round a frame is the rule that keeps RepeatForever from looping without end inside one step.
    auto* inner = Sequence::create(CallFunc::create([&] { ++calls; }));
    n->runAction(RepeatForever::create(inner));
    frames(3);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionTest, actions_wait_until_their_node_enters_and_while_it_is_paused) {
    Node* n = Node::create();
    n->retain();  // kept across the frames' pool drains
    n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(30);
    EXPECT_EQ(n->getPositionX(), 0.0f);  // not in the scene yet
    // The action was given before the node had a parent; its clock starts here, not at runAction.
    // The layer takes over the hold on the node, which is why the test can drop its own just
    // after.
    m_layer->addChild(n);
    n->release();
    frames(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3f);

    Node* child = Node::create();
    n->addChild(child);
    child->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    // Pausing works on one node and is not passed down. The node keeps its half-finished move and
    // needs just the other 30 frames after resuming.
    n->pauseSchedulerAndActions();
    frames(30);
    EXPECT_NEAR(n->getPositionX(), 30, 1e-3f);
    EXPECT_NEAR(child->getPositionX(), 30, 1e-3f);  // children go on
    n->resumeSchedulerAndActions();
    frames(30);
    EXPECT_EQ(n->getPositionX(), 60.0f);
}

TEST_F(ActionTest, tags_find_and_stop_actions) {
    Node* n = addNode();
    Action* a = n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    a->setTag(7);
    n->runAction(FadeOut::create(1.0f));
    EXPECT_EQ(n->getActionByTag(7), a);
    // Stopping by tag removes the move before any frame has run, so x stays at 0, while the
    // untagged fade on the same node goes on.
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1u);
    frames(30);
    EXPECT_EQ(n->getPositionX(), 0.0f);
    EXPECT_LT(n->getOpacity(), 255);
}

// A block that blinks and then takes itself off its parent, the way short effects end.
TEST_F(ActionTest, node_removing_itself_from_its_own_call_back) {
    // The counter is static and shared by the tests of the program, so results are compared with
    // the value at the start rather than with zero.
    const int before = ProbeNode::alive;
    ProbeNode* n = ProbeNode::create();
    m_layer->addChild(n);
    bool ranAfterRemoval = false;
    n->runAction(Sequence::create(FadeIn::create(0.1f), FadeOut::create(0.1f),
                                  CallFuncN::create([](Node* self) { self->removeFromParentAndCleanup(true); }),
                                  CallFunc::create([&] { ranAfterRemoval = true; }), MoveBy::create(1, Vec2(5, 5))));
    // Both fades take 0.1 s, 6 frames each, so the removal is due in frame 12. The node must be
    // gone by the end of that frame, which also means that neither the pool nor the running
    // sequence still holds it.
    frames(12);
    EXPECT_EQ(ProbeNode::alive, before);
    EXPECT_FALSE(ranAfterRemoval);  // the cleanup stopped the rest of the sequence
    EXPECT_EQ(m_layer->getChildrenCount(), 0u);
    // Further frames step the action system after the node is destroyed; a leftover entry for it
    // would show up here.
    frames(2);
}

TEST_F(ActionTest, call_back_removing_a_sibling_skips_it_and_spares_the_others) {
    const int before = ProbeNode::alive;
    ProbeNode* first = ProbeNode::create();
    ProbeNode* second = ProbeNode::create();
    ProbeNode* third = ProbeNode::create();
    m_layer->addChild(first);
    m_layer->addChild(second);
    m_layer->addChild(third);
    bool secondRan = false;
    // The removal happens while the actions of the frame are being stepped. The test relies on
    // nodes being stepped in the order in which they got their first action, so the second one is
    // still waiting at this point.
    first->runAction(CallFunc::create([&] { second->removeFromParentAndCleanup(true); }));
    second->runAction(CallFunc::create([&] { secondRan = true; }));
    // A move of one frame's length must be complete after the single frame, which shows that the
    // third node was neither skipped nor put off.
    third->runAction(MoveBy::create(kFrame, Vec2(7, 0)));
    frames(1);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(ProbeNode::alive, before + 2);
    EXPECT_EQ(third->getPositionX(), 7.0f);
}

TEST_F(ActionTest, stopping_all_actions_from_inside_a_sequence_and_starting_new_ones) {
    Node* n = addNode();
    bool second = false;
    n->runAction(Sequence::create(CallFuncN::create([](Node* self) {
                                      // Stops the very sequence that is making this call, then
                                      // adds a new action to the same node while it is being
                                      // stepped.
                                      self->stopAllActions();
                                      self->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
                                  }),
                                  CallFunc::create([&] { second = true; })));
    // The call comes in the first frame and the new move needs 30 more. Frame 31 is therefore
    // enough even if the move takes its first step a frame after the call.
    frames(31);
    EXPECT_FALSE(second);
    EXPECT_EQ(n->getPositionX(), 30.0f);
}

TEST_F(ActionTest, call_func_nd_hands_node_and_data) {
    Node* n = addNode();
    static const char* kFile = "sfx/Move.ogg";
    Node* gotNode = nullptr;
    void* gotData = nullptr;
    n->runAction(CallFuncND::create(
        [&](Node* node, void* data) {
            gotNode = node;
            gotData = data;
        },
        (void*)kFile));
    frames(1);
    EXPECT_EQ(gotNode, n);
    EXPECT_EQ(gotData, (void*)kFile);
}

// Relative moves that overlap on one node add up: a shake (down and back) started while another
// is still running, many times over, leaves the node exactly where it was; a move made by hand
// during a move-by is kept.
TEST_F(ActionTest, overlapping_move_bys_add_up_and_return_to_the_start) {
    struct Case {
        const char* name;
        int shakes;
        int framesApart;
    };
    // A shake lasts 0.1 s, 6 frames. Started 2 frames apart, up to three overlap at a time; with 0
    // apart no frame runs between them and all start in the same one. A move that wrote its own
    // start plus progress would wipe out the others' share.
    const Case cases[] = {{"two a frame apart", 2, 1}, {"two half-way", 2, 3}, {"thirty fast", 30, 2},
                          {"together", 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = addNode();
        n->setPosition(100, 200);
        for (int i = 0; i < c.shakes; ++i) {
            n->runAction(Sequence::create(MoveBy::create(0.05f, Vec2(0, -15)), MoveBy::create(0.05f, Vec2(0, 15))));
            frames(c.framesApart);
        }
        // More than the 6 frames the last shake can still need.
        frames(10);
        EXPECT_NEAR(n->getPositionX(), 100, 1e-3f);
        EXPECT_NEAR(n->getPositionY(), 200, 1e-3f);
    }

    Node* n = addNode();
    n->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    frames(30);
    n->setPosition(n->getPositionX(), 40);          // a step of its own while the move runs
    // Ten frames more than the remaining half, so the move has ended: its delta has no y part and
    // must leave the 40 alone.
    frames(40);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3f);
    EXPECT_NEAR(n->getPositionY(), 40, 1e-3f);
}
