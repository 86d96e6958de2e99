// Reference counting, the pool, node transforms, child order, drawing order and removal.
#include <cmath>

#include "core_fixture.h"

using namespace stage;
using coretest::ProbeNode;
using coretest::StageTest;

namespace {

// Builds small objects and node trees, then checks the engine's state after pool drains, tree
// edits and a direct drawing visit. Counted objects report their lifetime through an int that the
// test owns, and DrawProbe nodes append their names to a log that the test owns, so both hold
// plain pointers into the test's locals. Nodes from create() belong to the autorelease pool until
// something retains them; a test that drains the pool and still needs a node must retain it first.
// Values that come out of rotation or scaling are compared with a tolerance, not for equality.
class Counted : public Ref {
public:
    // The chained object is stored without a retain, so the caller's creation reference passes to
    // this object and is given up in the destructor.
    explicit Counted(int* alive, Ref* chained = nullptr) : m_alive(alive), m_chained(chained) { ++*m_alive; }
    ~Counted() override {
        --*m_alive;
        if (m_chained) m_chained->autorelease();  // hands its last reference to the pool
    }

private:
    int* m_alive;
    Ref* m_chained;
};

// Records what it is asked to draw.
class DrawProbe : public Node {
public:
    static DrawProbe* create(std::string name, std::vector<std::string>* log) {
        auto* n = new DrawProbe();
        n->m_name = std::move(name);
        n->m_log = log;
        // The creation reference goes to the pool, so the caller gets a borrowed pointer and must
        // not release it.
        n->autorelease();
        return n;
    }
    // Only the latest transform and opacity are kept, while the log grows with each call; a test
    // that visits twice reads the values of the second visit.
    void draw(Renderer&, const AffineTransform& t, uint8_t opacity) override {
        m_log->push_back(m_name);
        lastTransform = t;
        lastOpacity = opacity;
    }
    AffineTransform lastTransform;
    uint8_t lastOpacity = 0;

private:
    std::string m_name;
    std::vector<std::string>* m_log = nullptr;
};

// The tolerance absorbs the float error of sine and cosine, which leaves a quarter turn slightly
// off whole numbers.
void expectNear(const Vec2& got, const Vec2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
}

}  // namespace

using RefTest = StageTest;

TEST_F(RefTest, pool_releases_once_per_autorelease_and_spares_retained_objects) {
    int alive = 0;
    auto* kept = new Counted(&alive);
    auto* dropped = new Counted(&alive);
    // The pool takes over the creation reference without adding one: kept goes 1, then 2 with the
    // retain, then 1 after the drain, while dropped goes from 1 to 0.
    kept->autorelease();
    kept->retain();
    dropped->autorelease();
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(kept));
    AutoreleasePool::getInstance()->drain();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
    EXPECT_EQ(alive, 0);
}

TEST_F(RefTest, objects_pooled_during_a_drain_wait_for_the_next_one) {
    int alive = 0;
    auto* second = new Counted(&alive);
    // No other owner holds second, so it lives exactly until first's destructor has put it in the
    // pool and a later drain releases it: alive goes 2, 1, 0.
    auto* first = new Counted(&alive, second);  // its destructor autoreleases the second
    first->autorelease();
    AutoreleasePool::getInstance()->drain();
    EXPECT_EQ(alive, 1);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(second));
    AutoreleasePool::getInstance()->drain();
    EXPECT_EQ(alive, 0);
}

TEST_F(RefTest, director_drains_the_pool_after_every_frame) {
    runLayer();
    int alive = 0;
    (new Counted(&alive))->autorelease();
    // No drain is called by hand here, so only the frame itself can have destroyed the object.
    frames(1);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 0u);
}

TEST_F(RefTest, ref_vector_retains_what_it_holds) {
    int alive = 0;
    auto* a = new Counted(&alive);
    {
        // The block ends the life of both vectors before the last check. The count of a runs 1 at
        // creation, 2 after pushBack, 1 after release, 2 with the copy, 1 after eraseObject and 0
        // when the copy goes.
        RefVector<Counted> v;
        v.pushBack(a);
        a->release();  // the vector's reference is the only one now
        RefVector<Counted> copy = v;
        v.eraseObject(a);
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(copy.contains(a));
    }
    EXPECT_EQ(alive, 0);
}

using NodeTransformTest = StageTest;

TEST_F(NodeTransformTest, children_are_placed_from_the_parents_lower_left_corner) {
    struct Case {
        Vec2 parentPos, parentAnchor;
        Size parentSize;
        Vec2 childPos, worldWant;
    };
    // A child's origin lands at parent position - anchor * size + child position. In the second
    // row that is 10 - 0.5 * 100 + 0 = -40 and 20 - 0.5 * 50 + 0 = -5; in the last, 300 - 40 + 5 =
    // 265 on both axes.
    const Case cases[] = {
        {{10, 20}, {0, 0}, {100, 50}, {0, 0}, {10, 20}},
        {{10, 20}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {-40, -5}},
        {{10, 20}, {0.5f, 0.5f}, {100, 50}, {50, 25}, {10, 20}},
        {{300, 300}, {1, 1}, {40, 40}, {5, 5}, {265, 265}},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        parent->setPosition(c.parentPos);
        parent->setAnchorPoint(c.parentAnchor);
        parent->setContentSize(c.parentSize);
        Node* child = Node::create();
        child->setPosition(c.childPos);
        parent->addChild(child);
        expectNear(child->convertToWorldSpace(Vec2(0, 0)), c.worldWant);
        // Going back from the expected world point must give the child's own origin, which ties
        // the inverse transform to the forward one.
        expectNear(child->convertToNodeSpace(c.worldWant), Vec2(0, 0));
    }
}

TEST_F(NodeTransformTest, rotation_is_clockwise_with_y_up_about_the_anchor) {
    Node* n = Node::create();
    n->setContentSize(Size(20, 10));
    n->setAnchorPoint(Vec2(0.5f, 0.5f));
    n->setPosition(100, 100);
    n->setRotation(90);
    // The right-hand middle of the content, 10 points right of the anchor, turns to below it.
    expectNear(n->convertToWorldSpace(Vec2(20, 5)), Vec2(100, 90));
    // The anchor sits at (10, 5) of the content, so the point's offset is (10, 0); a quarter turn
    // the other way makes it (0, 10), hence y = 110.
    n->setRotation(-90);
    expectNear(n->convertToWorldSpace(Vec2(20, 5)), Vec2(100, 110));
    n->setRotation(180);
    // Half a turn and a doubling take the offset (10, 0) to (-20, 0), so x is 100 - 20 = 80.
    n->setScale(2);
    expectNear(n->convertToWorldSpace(Vec2(20, 5)), Vec2(80, 100));
}

TEST_F(NodeTransformTest, layers_are_placed_by_the_corner_and_scale_about_their_centre) {
    Layer* layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(720, 1280));
    expectNear(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0));
    // The centre (360, 640) stays put and the corner moves halfway towards it: 360 - 0.5 * 360 =
    // 180 and 640 - 0.5 * 640 = 320.
    layer->setScale(0.5f);
    expectNear(layer->convertToWorldSpace(Vec2(360, 640)), Vec2(360, 640));
    expectNear(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(180, 320));
    layer->setPosition(10, 0);
    expectNear(layer->convertToWorldSpace(Vec2(360, 640)), Vec2(370, 640));
    layer->setScale(1);
    // The centre is now at (370, 640). Half a turn carries the corner from (-360, -640) to (360,
    // 640) relative to it, which gives (730, 1280).
    layer->setRotation(180);
    expectNear(layer->convertToWorldSpace(Vec2(0, 0)), Vec2(730, 1280));
    // Half a turn maps the rectangle onto itself, so the box starts at 370 - 360 = 10 and keeps
    // its width.
    Rect box = layer->boundingBox();
    EXPECT_NEAR(box.getMinX(), 10, 1e-3);
    EXPECT_NEAR(box.size.width, 720, 1e-3);
}

using NodeTreeTest = StageTest;

TEST_F(NodeTreeTest, children_are_kept_in_z_then_insertion_order) {
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    // The children are added out of z order on purpose; a and c share z 1, so only their time of
    // arrival separates them.
    parent->addChild(a, 1, 10);
    parent->addChild(b, 0, 11);
    parent->addChild(c, 1, 12);
    parent->addChild(d, -1, 13);
    EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{d, b, a, c}));
    parent->reorderChild(a, 1);  // a reorder counts as a new arrival
    EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{d, b, c, a}));
    parent->reorderChild(d, 5);
    EXPECT_EQ(parent->getChildren(), (std::vector<Node*>{b, c, a, d}));
    EXPECT_EQ(parent->getChildByTag(12), c);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    parent->removeChildByTag(12);
    // Reading c after its removal is allowed because the pool, not yet drained, still holds its
    // creation reference.
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 3u);
}

TEST_F(NodeTreeTest, a_node_with_a_parent_cannot_be_added_twice) {
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);
    // The second add is refused and changes nothing: the child stays with its first parent and the
    // would-be parent gains no entry.
    second->addChild(child);
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(second->getChildrenCount(), 0u);
}

TEST_F(NodeTreeTest, entering_and_leaving_reach_the_whole_subtree) {
    Layer* layer = runLayer();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    // The grandchild is attached while its parent is still outside the scene, so it can only start
    // running when the child's own entry is passed down.
    child->addChild(grandchild);
    EXPECT_FALSE(grandchild->isRunning());
    layer->addChild(child);
    EXPECT_TRUE(grandchild->isRunning());
    child->removeFromParentAndCleanup(false);
    EXPECT_FALSE(grandchild->isRunning());
}

TEST_F(NodeTreeTest, a_dead_parent_leaves_no_dangling_parent_pointer) {
    Node* parent = Node::create();
    Node* survivor = Node::create();
    // Creation, retain and parent make three references; the drain takes the pool's and the dying
    // parent gives up its own, leaving the test's, which the last line releases.
    survivor->retain();
    parent->addChild(survivor);
    AutoreleasePool::getInstance()->drain();  // the parent goes
    EXPECT_EQ(survivor->getParent(), nullptr);
    survivor->release();
}

TEST_F(NodeTreeTest, a_dying_node_takes_its_steps_and_actions_along) {
    runLayer();
    // The count is taken as a baseline after the layer runs, so entries that exist already do not
    // disturb the comparison.
    const size_t steps = director()->getScheduler()->entryCount();
    {
        Node* n = Node::create();
        n->retain();
        n->scheduleUpdate();
        n->schedule([](float) {}, 1.0f, "tick");
        n->runAction(RepeatForever::create(RotateBy::create(1, 90)));
        // The update and the "tick" step account for both entries; the action adds none to the
        // scheduler.
        EXPECT_EQ(director()->getScheduler()->entryCount(), steps + 2);
        // This ends only the test's own reference. The pool still holds one, so the node dies in
        // the drain below.
        n->release();
    }
    AutoreleasePool::getInstance()->drain();
    EXPECT_EQ(director()->getScheduler()->entryCount(), steps);
    frames(2);  // nothing may point at the dead node
}

using NodeDrawTest = StageTest;

TEST_F(NodeDrawTest, visit_draws_in_z_order_with_transform_and_opacity) {
    // The renderer only satisfies the parameter of visit(); the probes ignore it, so its size does
    // not matter.
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(16, 16);
    ASSERT_TRUE(renderer);
    std::vector<std::string> log;
    DrawProbe* parent = DrawProbe::create("parent", &log);
    DrawProbe* below = DrawProbe::create("below", &log);
    DrawProbe* above = DrawProbe::create("above", &log);
    DrawProbe* hidden = DrawProbe::create("hidden", &log);
    DrawProbe* grandchild = DrawProbe::create("grandchild", &log);
    parent->setPosition(100, 50);
    parent->setOpacity(128);
    // Children with a negative z are drawn before their parent and the others after it, while an
    // invisible node takes its whole subtree out of the drawing.
    parent->addChild(above, 2);
    parent->addChild(below, -1);
    parent->addChild(hidden, 0);
    hidden->setVisible(false);
    hidden->addChild(DrawProbe::create("under hidden", &log));
    above->setPosition(10, 10);
    above->addChild(grandchild);

    parent->visit(*renderer, AffineTransform::identity(), 255);
    EXPECT_EQ(log, (std::vector<std::string>{"below", "parent", "above", "grandchild"}));
    EXPECT_EQ(parent->lastOpacity, 128);
    EXPECT_EQ(above->lastOpacity, 255);  // no cascade by default
    // Positions add up along the chain: 100 + 10 across and 50 + 10 up, with the grandchild at its
    // parent's origin.
    EXPECT_FLOAT_EQ(grandchild->lastTransform.tx, 110);
    EXPECT_FLOAT_EQ(grandchild->lastTransform.ty, 60);

    parent->setCascadeOpacityEnabled(true);
    above->setOpacity(128);
    log.clear();
    parent->visit(*renderer, AffineTransform::identity(), 255);
    // With the parent cascading, its 128 scales the child's own 128: 128 * 128 / 255 is 64.25, cut
    // to 64.
    EXPECT_EQ(above->lastOpacity, 64);
    EXPECT_EQ(grandchild->lastOpacity, 255);  // above itself does not cascade
}
