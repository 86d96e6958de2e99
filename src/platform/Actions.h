// Timed actions run on nodes.
//
// A timed action turns its elapsed time into a fraction 0..1, passes it through its easing and
// applies it. Move, scale and fade actions record their start values when they begin. A
// sequence hands the time left over by one step to the next, so instant steps run in the frame
// that reaches them; a spawn runs its actions together for the longest one's duration.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/Ref.h"
#include "platform/Types.h"

namespace stage {

class Node;

class Action : public Ref {
public:
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual bool isDone() const = 0;
    // Advances by dt seconds; returns the part of dt not used (0 while the action goes on).
    virtual float step(float dt) = 0;
    Node* getTarget() const { return m_target; }
    void setTag(int tag) { m_tag = tag; }
    int getTag() const { return m_tag; }

protected:
    Action() = default;
    Node* m_target = nullptr;                      // not retained
    int m_tag = -1;
};

class FiniteTimeAction : public Action {
public:
    float getDuration() const { return m_duration; }

protected:
    float m_duration = 0;
};

// ---- timed actions ------------------------------------------------------------------------

class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    bool isDone() const override;
    float step(float dt) override;
    virtual void update(float t) = 0;              // t: fraction of the duration, 0..1
    float getElapsed() const { return static_cast<float>(m_elapsed); }

protected:
    void initWithDuration(float d);
    double m_elapsed = 0;                          // summed in double: many small frame steps
    bool m_firstTick = true;
};

class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float duration, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    Vec2 m_start, m_end;
};

class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    Vec2 m_start, m_delta;
    Vec2 m_last;                                   // where this move put the node last
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);
    static ScaleTo* create(float duration, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    float m_startX = 1, m_startY = 1, m_endX = 1, m_endY = 1;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    uint8_t m_from = 255, m_to = 255;
};

class FadeIn : public FadeTo {                     // to 255
public:
    static FadeIn* create(float duration);
};

class FadeOut : public FadeTo {                    // to 0
public:
    static FadeOut* create(float duration);
};

class RotateBy : public ActionInterval {
public:
    static RotateBy* create(float duration, float deltaDegrees);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    float m_start = 0, m_delta = 0;
};

struct BezierConfig {
    Vec2 endPosition;
    Vec2 controlPoint_1;
    Vec2 controlPoint_2;
};

// Cubic Bézier from the start position through absolute control points to the end.
class BezierTo : public ActionInterval {
public:
    static BezierTo* create(float duration, const BezierConfig& config);
    void startWithTarget(Node* target) override;
    void update(float t) override;
protected:
    Vec2 m_start;
    BezierConfig m_config;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override;
};

class Sequence : public ActionInterval {
public:
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Sequence* create(A*... actions) { return create(std::vector<FiniteTimeAction*>{actions...}); }
    ~Sequence() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    float step(float dt) override;
    void update(float t) override;
protected:
    std::vector<FiniteTimeAction*> m_actions;      // retained
    size_t m_current = 0;
    bool m_started = false;
};

class Spawn : public ActionInterval {
public:
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <class... A>
    static Spawn* create(A*... actions) { return create(std::vector<FiniteTimeAction*>{actions...}); }
    ~Spawn() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override;
    float step(float dt) override;
    void update(float t) override;
protected:
    std::vector<FiniteTimeAction*> m_actions;      // retained
    std::vector<bool> m_done;
};

// Repeats an action for ever; never done.
class RepeatForever : public Action {
public:
    static RepeatForever* create(ActionInterval* action);
    ~RepeatForever() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    bool isDone() const override { return false; }
    float step(float dt) override;
protected:
    ActionInterval* m_inner = nullptr;             // retained
};

// ---- easing -------------------------------------------------------------------------------

// Elastic easing with period p: out f(t) = 2^(-10t) sin((t - p/4) 2π/p) + 1;
// in, with u = t - 1: f(t) = -2^(10u) sin((u - p/4) 2π/p). f(0) = 0 and f(1) = 1.
float easeElasticOut(float t, float period);
float easeElasticIn(float t, float period);

class EaseElasticOut : public ActionInterval {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    ~EaseElasticOut() override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
protected:
    ActionInterval* m_inner = nullptr;             // retained
    float m_period = 0.3f;
};

class EaseElasticIn : public EaseElasticOut {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    void update(float t) override;
};

// ---- instant actions ----------------------------------------------------------------------

class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return m_done; }
    float step(float dt) override;                 // runs once, hands all of dt on
    void startWithTarget(Node* target) override;
    virtual void execute() = 0;
protected:
    bool m_done = false;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> fn);
    template <class T>
    static CallFunc* create(T* target, void (T::*fn)()) { return create([target, fn] { (target->*fn)(); }); }
    void execute() override;
protected:
    std::function<void()> m_fn;
};

// Calls back with the node that runs the action.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> fn);
    template <class T>
    static CallFuncN* create(T* target, void (T::*fn)(Node*)) { return create([target, fn](Node* n) { (target->*fn)(n); }); }
    void execute() override;
protected:
    std::function<void(Node*)> m_fn;
};

// Calls back with the node and a data pointer given at creation.
class CallFuncND : public ActionInstant {
public:
    static CallFuncND* create(std::function<void(Node*, void*)> fn, void* data);
    template <class T>
    static CallFuncND* create(T* target, void (T::*fn)(Node*, void*), void* data) {
        return create([target, fn](Node* n, void* d) { (target->*fn)(n, d); }, data);
    }
    void execute() override;
protected:
    std::function<void(Node*, void*)> m_fn;
    void* m_data = nullptr;
};

}  // namespace stage
