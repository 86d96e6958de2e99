// Timed and instant actions, their composites and the elastic easings.
//
// Sections: base classes, timed actions, composites, easing, instant actions.
#include "platform/Actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Node.h"

namespace stage {

namespace {

// An action within this much of its end counts as finished, so rounding in the frame times
// never makes it end one frame after the frame that reaches its duration.
constexpr double kTimeSlack = 1e-5;

// Exact at both ends: t = 0 gives a, t = 1 gives b.
float lerp(float a, float b, float t) {
    if (t == 1.0f) return b;
    return a + (b - a) * t;
}

Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return Vec2(lerp(a.x, b.x, t), lerp(a.y, b.y, t)); }

template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

}  // namespace

// ---- base classes ---------------------------------------------------------------------------

void Action::startWithTarget(Node* target) { m_target = target; }

// A stopped action forgets its target; composites check this to notice that a call-back
// stopped them in the middle of a step.
void Action::stop() { m_target = nullptr; }

void ActionInterval::initWithDuration(float d) { m_duration = std::max(0.0f, d); }

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0;
    m_firstTick = true;
}

bool ActionInterval::isDone() const { return m_elapsed + kTimeSlack >= m_duration; }

// Adds dt, applies the fraction reached (exactly 1 at the end) and returns the time beyond
// the end, for the next step of a sequence.
float ActionInterval::step(float dt) {
    m_firstTick = false;
    m_elapsed += std::max(0.0f, dt);
    const bool done = isDone();
    const float t = done ? 1.0f : static_cast<float>(m_elapsed / m_duration);
    update(t);
    return done ? static_cast<float>(std::max(0.0, m_elapsed - m_duration)) : 0.0f;
}

// ---- timed actions --------------------------------------------------------------------------

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* a = new MoveTo();
    a->initWithDuration(duration);
    a->m_end = position;
    return autoreleased(a);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void MoveTo::update(float t) {
    if (m_target) m_target->setPosition(lerp(m_start, m_end, t));
}

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* a = new MoveBy();
    a->initWithDuration(duration);
    a->m_delta = delta;
    return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = m_last = target->getPosition();
}

// What moved the node since the last step (another move-by on it, such as a second shake, or a
// step of its own) shifts this move's start, so moves that overlap on one node add up. Alone,
// the node ends exactly at start plus delta.
void MoveBy::update(float t) {
    if (!m_target) return;
    m_start = m_start + (m_target->getPosition() - m_last);
    m_last = lerp(m_start, m_start + m_delta, t);
    m_target->setPosition(m_last);
}

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->initWithDuration(duration);
    a->m_endX = scaleX;
    a->m_endY = scaleY;
    return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (m_target) m_target->setScale(lerp(m_startX, m_endX, t), lerp(m_startY, m_endY, t));
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    auto* a = new FadeTo();
    a->initWithDuration(duration);
    a->m_to = opacity;
    return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_from = target->getOpacity();
}

// Opacity is whole numbers: the value is cut toward zero and held within 0..255 (an elastic
// easing may overshoot).
void FadeTo::update(float t) {
    if (!m_target) return;
    const float v = lerp(static_cast<float>(m_from), static_cast<float>(m_to), t);
    m_target->setOpacity(static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)));
}

FadeIn* FadeIn::create(float duration) {
    auto* a = new FadeIn();
    a->initWithDuration(duration);
    a->m_to = 255;
    return autoreleased(a);
}

FadeOut* FadeOut::create(float duration) {
    auto* a = new FadeOut();
    a->initWithDuration(duration);
    a->m_to = 0;
    return autoreleased(a);
}

RotateBy* RotateBy::create(float duration, float deltaDegrees) {
    auto* a = new RotateBy();
    a->initWithDuration(duration);
    a->m_delta = deltaDegrees;
    return autoreleased(a);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

void RotateBy::update(float t) {
    if (m_target) m_target->setRotation(lerp(m_start, m_start + m_delta, t));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* a = new BezierTo();
    a->initWithDuration(duration);
    a->m_config = config;
    return autoreleased(a);
}

void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

// B(t) = (1-t)^3 P0 + 3(1-t)^2 t P1 + 3(1-t) t^2 P2 + t^3 P3.
void BezierTo::update(float t) {
    if (!m_target) return;
    if (t == 1.0f) {
        m_target->setPosition(m_config.endPosition);
        return;
    }
    const float u = 1 - t;
    const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    const Vec2& p1 = m_config.controlPoint_1;
    const Vec2& p2 = m_config.controlPoint_2;
    const Vec2& p3 = m_config.endPosition;
    m_target->setPosition(w0 * m_start.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                          w0 * m_start.y + w1 * p1.y + w2 * p2.y + w3 * p3.y);
}

DelayTime* DelayTime::create(float duration) {
    auto* a = new DelayTime();
    a->initWithDuration(duration);
    return autoreleased(a);
}

void DelayTime::update(float) {}

// ---- composites -----------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new Sequence();
    float total = 0;
    for (FiniteTimeAction* step : actions) {
        if (!step) continue;
        step->retain();
        a->m_actions.push_back(step);
        total += step->getDuration();
    }
    a->initWithDuration(total);
    return autoreleased(a);
}

Sequence::~Sequence() {
    for (FiniteTimeAction* step : m_actions) step->release();
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_current = 0;
    m_started = false;
}

void Sequence::stop() {
    if (m_started && m_current < m_actions.size()) m_actions[m_current]->stop();
    ActionInterval::stop();
}

bool Sequence::isDone() const { return m_started && m_current >= m_actions.size(); }

// Runs the current step; when it ends, the next one starts at once with the time left over,
// so instant steps run in the frame that reaches them. A call-back that stops this sequence
// (its node removed, its actions stopped) ends the walk.
float Sequence::step(float dt) {
    if (!m_target) return 0;
    Node* target = m_target;
    if (!m_started) {
        m_started = true;
        m_current = 0;
        if (!m_actions.empty()) m_actions[0]->startWithTarget(target);
    }
    float left = std::max(0.0f, dt);
    m_elapsed += left;
    while (m_current < m_actions.size()) {
        FiniteTimeAction* current = m_actions[m_current];
        left = current->step(left);
        if (!m_target) return 0;
        if (!current->isDone()) return 0;
        current->stop();
        ++m_current;
        if (m_current < m_actions.size()) m_actions[m_current]->startWithTarget(target);
    }
    return left;
}

// Under an easing: moves on to the eased time. Going back is not possible once steps have
// run, so the sequence only ever moves forward.
void Sequence::update(float t) {
    const double want = static_cast<double>(t) * m_duration;
    const double before = m_elapsed;
    if (want > before) step(static_cast<float>(want - before));
    else if (!m_started) step(0);
    m_elapsed = std::max(before, want);
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new Spawn();
    float longest = 0;
    for (FiniteTimeAction* part : actions) {
        if (!part) continue;
        part->retain();
        a->m_actions.push_back(part);
        longest = std::max(longest, part->getDuration());
    }
    a->m_done.assign(a->m_actions.size(), false);
    a->initWithDuration(longest);
    return autoreleased(a);
}

Spawn::~Spawn() {
    for (FiniteTimeAction* part : m_actions) part->release();
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->startWithTarget(target);
        m_done[i] = false;
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i)
        if (!m_done[i]) m_actions[i]->stop();
    ActionInterval::stop();
}

bool Spawn::isDone() const {
    for (bool done : m_done)
        if (!done) return false;
    return true;
}

// Steps every part still going by the same dt; the time left over is that of the part that
// ends last.
float Spawn::step(float dt) {
    if (!m_target) return 0;
    dt = std::max(0.0f, dt);
    m_elapsed += dt;
    float left = dt;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_done[i]) continue;
        const float partLeft = m_actions[i]->step(dt);
        if (!m_target) return 0;
        if (m_actions[i]->isDone()) {
            m_done[i] = true;
            m_actions[i]->stop();
            left = std::min(left, partLeft);
        } else {
            left = 0;
        }
    }
    return isDone() ? left : 0;
}

void Spawn::update(float t) {
    const double want = static_cast<double>(t) * m_duration;
    const double before = m_elapsed;
    if (want > before) step(static_cast<float>(want - before));
    m_elapsed = std::max(before, want);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) return nullptr;
    auto* a = new RepeatForever();
    action->retain();
    a->m_inner = action;
    return autoreleased(a);
}

RepeatForever::~RepeatForever() {
    if (m_inner) m_inner->release();
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void RepeatForever::stop() {
    m_inner->stop();
    Action::stop();
}

// Restarts the inner action whenever it ends, carrying the time left over. An inner action
// without duration runs once per frame, never in a tight loop.
float RepeatForever::step(float dt) {
    if (!m_target) return 0;
    Node* target = m_target;
    float left = m_inner->step(dt);
    for (int rounds = 0; m_target && m_inner->isDone(); ++rounds) {
        m_inner->stop();
        m_inner->startWithTarget(target);
        if (left <= 0 || m_inner->getDuration() <= 0 || rounds > 1000) break;
        left = m_inner->step(left);
    }
    return 0;
}

// ---- easing ---------------------------------------------------------------------------------

float easeElasticOut(float t, float period) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const double p = period;
    const double td = t;
    return static_cast<float>(std::pow(2.0, -10.0 * td) * std::sin((td - p / 4) * 2 * std::numbers::pi / p) + 1.0);
}

float easeElasticIn(float t, float period) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const double p = period;
    const double u = static_cast<double>(t) - 1.0;
    return static_cast<float>(-std::pow(2.0, 10.0 * u) * std::sin((u - p / 4) * 2 * std::numbers::pi / p));
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    if (!action) return nullptr;
    auto* a = new EaseElasticOut();
    action->retain();
    a->m_inner = action;
    a->m_period = period;
    a->initWithDuration(action->getDuration());
    return autoreleased(a);
}

EaseElasticOut::~EaseElasticOut() {
    if (m_inner) m_inner->release();
}

void EaseElasticOut::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void EaseElasticOut::stop() {
    m_inner->stop();
    ActionInterval::stop();
}

void EaseElasticOut::update(float t) { m_inner->update(easeElasticOut(t, m_period)); }

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    if (!action) return nullptr;
    auto* a = new EaseElasticIn();
    action->retain();
    a->m_inner = action;
    a->m_period = period;
    a->initWithDuration(action->getDuration());
    return autoreleased(a);
}

void EaseElasticIn::update(float t) { m_inner->update(easeElasticIn(t, m_period)); }

// ---- instant actions ------------------------------------------------------------------------

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

// Runs once and hands all of dt on to whatever follows.
float ActionInstant::step(float dt) {
    if (!m_done) {
        m_done = true;
        execute();
    }
    return std::max(0.0f, dt);
}

CallFunc* CallFunc::create(std::function<void()> fn) {
    auto* a = new CallFunc();
    a->m_fn = std::move(fn);
    return autoreleased(a);
}

void CallFunc::execute() {
    if (m_fn) m_fn();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> fn) {
    auto* a = new CallFuncN();
    a->m_fn = std::move(fn);
    return autoreleased(a);
}

void CallFuncN::execute() {
    if (m_fn) m_fn(m_target);
}

CallFuncND* CallFuncND::create(std::function<void(Node*, void*)> fn, void* data) {
    auto* a = new CallFuncND();
    a->m_fn = std::move(fn);
    a->m_data = data;
    return autoreleased(a);
}

void CallFuncND::execute() {
    if (m_fn) m_fn(m_target, m_data);
}

}  // namespace stage
