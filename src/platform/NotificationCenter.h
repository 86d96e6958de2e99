// Named notifications to observers.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace stage {

// A process-wide hub that calls registered functions by notification name; observer pointers are
// not retained and serve only as keys, compared when entries are added or removed.
class Ref;

class NotificationCenter {
public:
    static NotificationCenter* getInstance();
    void addObserver(Ref* observer, const std::string& name, std::function<void(Ref* object)> callback);
    void removeObserver(Ref* observer, const std::string& name);
    void removeAllObservers(Ref* observer);
    void postNotification(const std::string& name, Ref* object = nullptr);
    int postCount(const std::string& name) const;  // how often a name was posted (tests)

private:
    struct Observer { Ref* observer; std::string name; std::function<void(Ref*)> callback; bool removed; };
    std::vector<Observer> m_observers;
    std::vector<std::pair<std::string, int>> m_posted;
    // Depth of nested postings; above 0, entries are marked as removed instead of erased.
    int m_posting = 0;
};

}  // namespace stage
