// Per-frame and interval steps of nodes, and the manager that advances their actions.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage {

class Node;
class Action;

class Scheduler {
public:
    // key "" with update = true is the node's update(dt).
    void schedule(Node* target, std::function<void(float)> step, float interval, const std::string& key);
    void scheduleUpdate(Node* target);
    void unschedule(Node* target, const std::string& key);
    void unscheduleUpdate(Node* target);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    // Runs the per-frame steps, then the interval steps, of running, unpaused targets.
    void tick(float dt);
    size_t entryCount() const { return m_entries.size(); }

private:
    struct Entry {
        Node* target;
        std::string key;
        std::function<void(float)> step;           // empty for update()
        float interval;
        double elapsed;                            // summed in double: 35 s of 1/60 s steps stay exact
        bool isUpdate;
        bool removed;
    };
    // Entries live on the heap so a step may schedule more (growing the list) while it runs.
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<std::unique_ptr<Entry>> m_swept;   // reused storage of the sweep
    bool m_ticking = false;
    void sweep();
    Entry* find(const Node* target, const std::string& key, bool isUpdate) const;
    void remove(Entry* entry);
};

class ActionManager {
public:
    void addAction(Action* action, Node* target);  // retains the action
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    size_t numberOfRunningActionsInTarget(const Node* target) const;
    // Advances the actions of running, unpaused targets; finished actions are removed.
    void update(float dt);

private:
    struct Entry { Action* action; Node* target; bool removed; };
    std::vector<Entry> m_entries;
    std::vector<Action*> m_swept;                  // reused storage of the sweep
    bool m_updating = false;
    void sweep();
    void releaseRemoved(std::vector<Action*>& actions);
};

}  // namespace stage
