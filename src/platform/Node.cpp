// The scene-graph node: the tree, its transforms, life cycle, actions and scheduled steps.
//
// Sections: creation, tree, geometry, life, actions and steps, drawing.
#include "platform/Node.h"

#include <algorithm>
#include <numbers>

#include "platform/Actions.h"
#include "platform/Director.h"
#include "platform/Scheduler.h"

namespace stage {

namespace {

// Children of equal z keep the order they arrived in; reordering counts as a new arrival.
unsigned s_globalOrderOfArrival = 0;

// A retained copy of a child list, so call-backs may add or remove children while we walk it.
class ChildSnapshot {
public:
    explicit ChildSnapshot(const std::vector<Node*>& children) : m_nodes(children) {
        for (Node* n : m_nodes) n->retain();
    }
    ~ChildSnapshot() {
        for (Node* n : m_nodes) n->release();
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;
    const std::vector<Node*>& nodes() const { return m_nodes; }

private:
    std::vector<Node*> m_nodes;
};

}  // namespace

// ---- creation -------------------------------------------------------------------------------

Node::Node() = default;

Node* Node::create() { return autoreleaseIfInit(new Node()); }

bool Node::init() { return true; }

// A node that dies takes its steps and actions with it, so nothing keeps a pointer to it.
Node::~Node() {
    Director* director = Director::getInstance();
    director->getScheduler()->unscheduleAll(this);
    director->getActionManager()->removeAllActionsFromTarget(this);
    std::vector<Node*> children;
    children.swap(m_children);
    for (Node* child : children) {
        child->m_parent = nullptr;
        child->release();
    }
}

// ---- tree -----------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->m_zOrder : 0, child ? child->m_tag : -1); }

void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->m_tag : -1); }

// A node has one parent: adding a node that already has one (or the node itself) does nothing.
void Node::addChild(Node* child, int zOrder, int tag) {
    assert(child && child != this);
    if (!child || child == this || child->m_parent) return;
    child->retain();
    child->m_zOrder = zOrder;
    child->m_tag = tag;
    child->m_orderOfArrival = ++s_globalOrderOfArrival;
    auto at = std::upper_bound(m_children.begin(), m_children.end(), zOrder,
                               [](int z, const Node* n) { return z < n->m_zOrder; });
    m_children.insert(at, child);
    child->m_parent = this;
    if (m_running) child->onEnter();
}

// The child leaves the list before it hears onExit, so whatever its exit does to the tree,
// this list stays consistent; the last reference goes after the exit and the cleanup.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    child->m_parent = nullptr;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    std::vector<Node*> children;
    children.swap(m_children);
    for (Node* child : children) {
        if (child->m_running) child->onExit();
        if (cleanup) child->cleanup();
        child->m_parent = nullptr;
        child->release();
    }
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : m_children)
        if (child->m_tag == tag) return child;
    return nullptr;
}

// Moves the child to its new z, behind the children already at that z.
void Node::reorderChild(Node* child, int zOrder) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->m_zOrder = zOrder;
    child->m_orderOfArrival = ++s_globalOrderOfArrival;
    auto at = std::upper_bound(m_children.begin(), m_children.end(), zOrder,
                               [](int z, const Node* n) { return z < n->m_zOrder; });
    m_children.insert(at, child);
}

// The list is kept sorted on every change; this only repairs it if a subclass marked it dirty.
void Node::sortChildrenIfNeeded() {
    if (!m_reorderDirty) return;
    std::stable_sort(m_children.begin(), m_children.end(), [](const Node* l, const Node* r) {
        return l->m_zOrder != r->m_zOrder ? l->m_zOrder < r->m_zOrder : l->m_orderOfArrival < r->m_orderOfArrival;
    });
    m_reorderDirty = false;
}

// ---- geometry -------------------------------------------------------------------------------

// Parent space from own space: move the anchor to the origin, scale, turn clockwise (y up),
// then move to the position. A node that ignores its anchor for positioning is placed by its
// lower-left corner while still scaling and turning about the anchor.
AffineTransform Node::nodeToParentTransform() const {
    const float ax = m_anchorPoint.x * m_contentSize.width;
    const float ay = m_anchorPoint.y * m_contentSize.height;
    float x = m_position.x, y = m_position.y;
    if (m_ignoreAnchorForPosition) {
        x += ax;
        y += ay;
    }
    float cs = 1, sn = 0;
    if (m_rotation != 0) {
        const double radians = static_cast<double>(m_rotation) * std::numbers::pi / 180.0;
        cs = static_cast<float>(std::cos(radians));
        sn = static_cast<float>(std::sin(radians));
    }
    AffineTransform t;
    t.a = cs * m_scaleX;
    t.b = -sn * m_scaleX;
    t.c = sn * m_scaleY;
    t.d = cs * m_scaleY;
    t.tx = x - (t.a * ax + t.c * ay);
    t.ty = y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform().concat(t);
    return t;
}

AffineTransform Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return worldToNodeTransform().apply(worldPoint); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }

// The smallest upright rectangle of the parent's space around the content.
Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

// ---- life -----------------------------------------------------------------------------------

void Node::onEnter() {
    m_running = true;
    ChildSnapshot snapshot(m_children);
    for (Node* child : snapshot.nodes())
        if (child->m_parent == this && !child->m_running) child->onEnter();
}

void Node::onExit() {
    ChildSnapshot snapshot(m_children);
    for (Node* child : snapshot.nodes())
        if (child->m_parent == this && child->m_running) child->onExit();
    m_running = false;
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    ChildSnapshot snapshot(m_children);
    for (Node* child : snapshot.nodes()) child->cleanup();
}

// ---- actions and steps ----------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    Director::getInstance()->getActionManager()->addAction(action, this);
    return action;
}

void Node::stopAllActions() { Director::getInstance()->getActionManager()->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) {
    if (action) Director::getInstance()->getActionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { Director::getInstance()->getActionManager()->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) const {
    return Director::getInstance()->getActionManager()->getActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance()->getActionManager()->numberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate() { Director::getInstance()->getScheduler()->scheduleUpdate(this); }

void Node::unscheduleUpdate() { Director::getInstance()->getScheduler()->unscheduleUpdate(this); }

void Node::update(float) {}

void Node::schedule(std::function<void(float)> step, float interval, const std::string& key) {
    Director::getInstance()->getScheduler()->schedule(this, std::move(step), interval, key);
}

void Node::unschedule(const std::string& key) { Director::getInstance()->getScheduler()->unschedule(this, key); }

bool Node::isScheduled(const std::string& key) const {
    return Director::getInstance()->getScheduler()->isScheduled(this, key);
}

void Node::unscheduleAllSelectors() { Director::getInstance()->getScheduler()->unscheduleAll(this); }

void Node::pauseSchedulerAndActions() { m_paused = true; }

void Node::resumeSchedulerAndActions() { m_paused = false; }

// ---- drawing --------------------------------------------------------------------------------

// Children below z 0 first, then the node, then the others. The node's opacity multiplies
// what its parent hands down; it hands its own result down only when it cascades.
void Node::visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity) {
    if (!m_visible) return;
    sortChildrenIfNeeded();
    const AffineTransform transform = parentTransform.concat(nodeToParentTransform());
    const auto displayed = static_cast<uint8_t>(static_cast<unsigned>(m_opacity) * parentOpacity / 255u);
    const uint8_t handedDown = m_cascadeOpacity ? displayed : 255;
    size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_zOrder < 0; ++i)
        m_children[i]->visit(renderer, transform, handedDown);
    draw(renderer, transform, displayed);
    for (; i < m_children.size(); ++i) m_children[i]->visit(renderer, transform, handedDown);
}

void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

}  // namespace stage
