// Named notifications to observers.
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace stage {

// Keeps one flat list of observers, names and call-backs, and delivers a posting by walking it in
// order of registration, calling each match before postNotification returns. While a posting is
// under way, removals only mark entries, so the indices the loop uses stay valid. The outermost
// posting erases the marked ones when it ends.
NotificationCenter* NotificationCenter::getInstance() {
    static NotificationCenter* s_instance = new NotificationCenter();
    return s_instance;
}

// One observation per observer and name; a second one for the same pair is ignored.
void NotificationCenter::addObserver(Ref* observer, const std::string& name, std::function<void(Ref*)> callback) {
    // Entries marked as removed don't count as duplicates, so a call-back can remove a pair and
    // add it again during the same posting.
    for (const Observer& o : m_observers)
        if (!o.removed && o.observer == observer && o.name == name) return;
    m_observers.push_back(Observer{observer, name, std::move(callback), false});
}

void NotificationCenter::removeObserver(Ref* observer, const std::string& name) {
    for (size_t i = 0; i < m_observers.size(); ++i) {
        Observer& o = m_observers[i];
        if (o.removed || o.observer != observer || o.name != name) continue;
        // Erasing during a posting would shift the later entries down and make the loop in
        // postNotification skip one.
        if (m_posting > 0) o.removed = true;
        else m_observers.erase(m_observers.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void NotificationCenter::removeAllObservers(Ref* observer) {
    if (m_posting > 0) {
        for (Observer& o : m_observers)
            if (o.observer == observer) o.removed = true;
        return;
    }
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [observer](const Observer& o) { return o.observer == observer; }),
                      m_observers.end());
}

// Observers added by a call-back hear the next posting; removed ones hear nothing more.
void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    // The posting is counted even when nobody observes the name.
    auto counted = std::find_if(m_posted.begin(), m_posted.end(), [&](const auto& p) { return p.first == name; });
    if (counted == m_posted.end()) m_posted.emplace_back(name, 1);
    else ++counted->second;

    ++m_posting;
    // Fixed before the loop: with 3 entries, one added by a call-back lands at index 3 and is not
    // reached.
    const size_t count = m_observers.size();
    for (size_t i = 0; i < count; ++i) {
        if (m_observers[i].removed || m_observers[i].name != name) continue;
        std::function<void(Ref*)> callback = m_observers[i].callback;  // the list may grow meanwhile
        if (callback) callback(object);
    }
    // A posting made from inside a call-back brings the depth only down to 1, so the outer loop's
    // entries stay in place.
    if (--m_posting == 0)
        m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                         [](const Observer& o) { return o.removed; }),
                          m_observers.end());
}

int NotificationCenter::postCount(const std::string& name) const {
    for (const auto& p : m_posted)
        if (p.first == name) return p.second;
    return 0;
}

}  // namespace stage
