// The scene-graph node: geometry, children, actions and scheduled steps.
//
// Children are placed from the parent's lower-left corner. A node's position is the point of
// its parent where its anchor point lies (unless it ignores the anchor for positioning, as
// layers and scenes do: they are placed by their lower-left corner but scale and turn about
// their anchor, the centre). Children are drawn in z-order, then in insertion order.
//
// Actions and steps of a node advance only while the node is running (between onEnter and
// onExit) and not paused. Removing a node "with cleanup" stops its actions and steps.
// Removing nodes from inside call-backs and steps is safe: iteration works on snapshots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Ref.h"
#include "platform/Types.h"

namespace stage {

class Action;
class Renderer;

class Node : public Ref {
public:
    static Node* create();
    virtual bool init();
    ~Node() override;

    // ---- tree -------------------------------------------------------------------------------
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int zOrder);
    virtual void addChild(Node* child, int zOrder, int tag);
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent();                       // with cleanup
    void removeFromParentAndCleanup(bool cleanup);
    Node* getChildByTag(int tag) const;            // first child with that tag, or null
    const std::vector<Node*>& getChildren() const { return m_children; }  // draw order
    size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    void reorderChild(Node* child, int zOrder);
    int getZOrder() const { return m_zOrder; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }

    // ---- geometry ---------------------------------------------------------------------------
    void setPosition(const Vec2& p) { m_position = p; }
    void setPosition(float x, float y) { m_position = Vec2(x, y); }
    const Vec2& getPosition() const { return m_position; }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { m_position.x = x; }
    void setPositionY(float y) { m_position.y = y; }
    void setAnchorPoint(const Vec2& p) { m_anchorPoint = p; }
    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    virtual void setContentSize(const Size& s) { m_contentSize = s; }
    const Size& getContentSize() const { return m_contentSize; }
    void setScale(float s) { m_scaleX = m_scaleY = s; }
    void setScale(float sx, float sy) { m_scaleX = sx; m_scaleY = sy; }
    void setScaleX(float s) { m_scaleX = s; }
    void setScaleY(float s) { m_scaleY = s; }
    float getScale() const { return m_scaleX; }    // the x scale; meaningful when both agree
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    void setRotation(float degreesClockwise) { m_rotation = degreesClockwise; }
    float getRotation() const { return m_rotation; }
    void setIgnoreAnchorPointForPosition(bool ignore) { m_ignoreAnchorForPosition = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return m_ignoreAnchorForPosition; }

    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;  // world = the design canvas, y up
    AffineTransform worldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Rect boundingBox() const;                      // content rectangle in the parent's space

    // ---- look -------------------------------------------------------------------------------
    void setVisible(bool v) { m_visible = v; }
    bool isVisible() const { return m_visible; }
    virtual void setOpacity(uint8_t o) { m_opacity = o; }
    uint8_t getOpacity() const { return m_opacity; }
    virtual void setColor(const Color3B& c) { m_color = c; }
    const Color3B& getColor() const { return m_color; }
    // When set, children are drawn with their opacity multiplied by this node's.
    void setCascadeOpacityEnabled(bool on) { m_cascadeOpacity = on; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }

    // ---- life -------------------------------------------------------------------------------
    virtual void onEnter();                        // the node joins the running scene
    virtual void onExit();                         // the node leaves it
    bool isRunning() const { return m_running; }
    virtual void cleanup();                        // stops actions and steps, recursively

    // ---- actions ----------------------------------------------------------------------------
    // The action starts at once (move, scale and fade actions read their start values now)
    // and advances from the next frame in which the node is running and not paused.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;

    // ---- scheduled steps --------------------------------------------------------------------
    void scheduleUpdate();                         // update(dt) every frame
    void unscheduleUpdate();
    virtual void update(float dt);
    // A step under a key: every frame when interval is 0, otherwise each time the accumulated
    // time reaches the interval (handed that time). Scheduling an existing key replaces it.
    void schedule(std::function<void(float)> step, float interval, const std::string& key);
    template <class T>
    void schedule(T* target, void (T::*step)(float), float interval, const std::string& key) {
        schedule([target, step](float dt) { (target->*step)(dt); }, interval, key);
    }
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllSelectors();                 // every step, update included
    void pauseSchedulerAndActions();               // this node only; children go on
    void resumeSchedulerAndActions();
    bool isSchedulerAndActionsPaused() const { return m_paused; }

    // ---- drawing ----------------------------------------------------------------------------
    // Draws this node and its children; parentTransform maps the parent's space to the canvas.
    virtual void visit(Renderer& renderer, const AffineTransform& parentTransform, uint8_t parentOpacity);
    // Draws the node itself; transform maps its own space to the canvas.
    virtual void draw(Renderer& renderer, const AffineTransform& transform, uint8_t displayedOpacity);

protected:
    Node();
    void sortChildrenIfNeeded();

    std::vector<Node*> m_children;                 // retained
    Node* m_parent = nullptr;
    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;
    bool m_ignoreAnchorForPosition = false;
    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color = Color3B::WHITE;
    bool m_cascadeOpacity = false;
    bool m_running = false;
    bool m_paused = false;
    int m_zOrder = 0;
    int m_tag = -1;
    unsigned m_orderOfArrival = 0;
    bool m_reorderDirty = false;
};

// Ends a node kept alive by a static pointer (the popups' single instances): takes it off its
// parent, lets go of the pointer's hold and clears the pointer, so the next use builds it anew.
template <class T>
void releaseSingleInstance(T*& instance) {
    if (!instance) return;
    instance->removeFromParentAndCleanup(true);
    instance->release();
    instance = nullptr;
}

}  // namespace stage
