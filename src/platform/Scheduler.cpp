// The scheduler of per-frame and interval steps, and the action manager.
//
// Both walk their lists by index over the entries that existed when the walk began; entries
// removed meanwhile are only marked and swept afterwards, and each target is retained while
// its step or action runs, so a call-back may remove any node, its own included.
#include "platform/Scheduler.h"

#include <algorithm>

#include "platform/Actions.h"
#include "platform/Node.h"

namespace stage {

namespace {

// Steps and actions advance only while their node is in the running scene and not paused.
bool isLive(const Node* target) { return target->isRunning() && !target->isSchedulerAndActionsPaused(); }

// A step whose interval is no more than this runs every frame.
constexpr float kEveryFrame = 0.0f;

// Interval times are summed in double; this covers what rounding is left.
constexpr double kIntervalSlack = 1e-6;

}  // namespace

// ---- Scheduler ------------------------------------------------------------------------------

Scheduler::Entry* Scheduler::find(const Node* target, const std::string& key, bool isUpdate) const {
    for (const auto& e : m_entries)
        if (!e->removed && e->target == target && e->isUpdate == isUpdate && (isUpdate || e->key == key))
            return e.get();
    return nullptr;
}

// Marks the entry while a tick walks the list; otherwise takes it out at once. The entry is
// destroyed after it has left the list, so whatever its step held may touch the scheduler.
void Scheduler::remove(Entry* entry) {
    if (m_ticking) {
        entry->removed = true;
        return;
    }
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it == m_entries.end()) return;
    std::unique_ptr<Entry> holder = std::move(*it);
    m_entries.erase(it);
}

void Scheduler::schedule(Node* target, std::function<void(float)> step, float interval, const std::string& key) {
    if (!target || !step) return;
    if (Entry* old = find(target, key, false)) remove(old);
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->key = key;
    entry->step = std::move(step);
    entry->interval = std::max(0.0f, interval);
    entry->elapsed = 0;
    entry->isUpdate = false;
    entry->removed = false;
    m_entries.push_back(std::move(entry));
}

void Scheduler::scheduleUpdate(Node* target) {
    if (!target || find(target, "", true)) return;
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->interval = 0;
    entry->elapsed = 0;
    entry->isUpdate = true;
    entry->removed = false;
    m_entries.push_back(std::move(entry));
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    if (Entry* e = find(target, key, false)) remove(e);
}

void Scheduler::unscheduleUpdate(Node* target) {
    if (Entry* e = find(target, "", true)) remove(e);
}

void Scheduler::unscheduleAll(Node* target) {
    if (m_ticking) {
        for (auto& e : m_entries)
            if (e->target == target) e->removed = true;
        return;
    }
    std::vector<std::unique_ptr<Entry>> gone;
    for (auto& e : m_entries)
        if (e->target == target) gone.push_back(std::move(e));
    if (gone.empty()) return;
    m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), nullptr), m_entries.end());
}

// The empty key also names the update step.
bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    if (find(target, key, false)) return true;
    return key.empty() && find(target, key, true);
}

// The per-frame steps in the order they were scheduled, then the interval steps: each of
// those runs once its summed time reaches the interval, is handed that time and starts again
// from zero. Steps scheduled during the tick first run in the next frame.
void Scheduler::tick(float dt) {
    m_ticking = true;
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* e = m_entries[i].get();
        if (e->removed || !(e->isUpdate || e->interval <= kEveryFrame) || !isLive(e->target)) continue;
        Node* target = e->target;
        target->retain();
        if (e->isUpdate) target->update(dt);
        else e->step(dt);
        target->release();
    }
    for (size_t i = 0; i < count; ++i) {
        Entry* e = m_entries[i].get();
        if (e->removed || e->isUpdate || e->interval <= kEveryFrame || !isLive(e->target)) continue;
        e->elapsed += dt;
        if (e->elapsed + kIntervalSlack < e->interval) continue;
        const auto handed = static_cast<float>(e->elapsed);
        e->elapsed = 0;
        Node* target = e->target;
        target->retain();
        e->step(handed);
        target->release();
    }
    m_ticking = false;
    sweep();
}

// Takes the marked entries out; they are destroyed once the list is whole again.
void Scheduler::sweep() {
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->removed) m_swept.push_back(std::move(m_entries[i]));
        else m_entries[kept++] = std::move(m_entries[i]);
    }
    m_entries.resize(kept);
    m_swept.clear();
}

// ---- ActionManager --------------------------------------------------------------------------

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    action->retain();
    m_entries.push_back(Entry{action, target, false});
    action->startWithTarget(target);
}

// Releases actions that have already left the list (a release may reach back in here).
void ActionManager::releaseRemoved(std::vector<Action*>& actions) {
    for (Action* a : actions) a->release();
    actions.clear();
}

void ActionManager::removeAction(Action* action) {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& e = m_entries[i];
        if (e.removed || e.action != action) continue;
        action->stop();
        if (m_updating) {
            e.removed = true;
        } else {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            action->release();
        }
        return;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (m_updating) {
        for (Entry& e : m_entries)
            if (!e.removed && e.target == target) {
                e.removed = true;
                e.action->stop();
            }
        return;
    }
    std::vector<Action*> gone;
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].target == target) gone.push_back(m_entries[i].action);
        else m_entries[kept++] = m_entries[i];
    }
    if (gone.empty()) return;
    m_entries.resize(kept);
    for (Action* a : gone) a->stop();
    releaseRemoved(gone);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (Action* a = getActionByTag(tag, target)) removeAction(a);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const Entry& e : m_entries)
        if (!e.removed && e.target == target && e.action->getTag() == tag) return e.action;
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    size_t n = 0;
    for (const Entry& e : m_entries)
        if (!e.removed && e.target == target) ++n;
    return n;
}

// Steps each action of a live target; a finished one is stopped and taken out. Actions run
// during the walk first step in the next frame.
void ActionManager::update(float dt) {
    m_updating = true;
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_entries[i].removed || !isLive(m_entries[i].target)) continue;
        Action* action = m_entries[i].action;
        Node* target = m_entries[i].target;
        action->retain();
        target->retain();
        action->step(dt);
        Entry& e = m_entries[i];               // the list may have grown meanwhile
        if (!e.removed && action->isDone()) {
            action->stop();
            e.removed = true;
        }
        target->release();
        action->release();
    }
    m_updating = false;
    sweep();
}

void ActionManager::sweep() {
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].removed) m_swept.push_back(m_entries[i].action);
        else m_entries[kept++] = m_entries[i];
    }
    if (m_swept.empty()) return;
    m_entries.resize(kept);
    std::vector<Action*> batch;
    batch.swap(m_swept);
    releaseRemoved(batch);
    if (m_swept.empty()) batch.swap(m_swept);  // keep the storage for the next sweep
}

}  // namespace stage
