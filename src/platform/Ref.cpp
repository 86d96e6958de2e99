// Reference counting and the autorelease pool the director drains after every frame.
#include "platform/Ref.h"

#include <algorithm>

namespace stage {

Ref::~Ref() = default;

// Takes one more reference.
void Ref::retain() {
    assert(m_referenceCount > 0);
    ++m_referenceCount;
}

// Gives one reference back; the last one deletes the object.
void Ref::release() {
    assert(m_referenceCount > 0);
    if (m_referenceCount == 0) return;
    if (--m_referenceCount == 0) delete this;
}

// Hands one reference to the pool, released at its next drain.
Ref* Ref::autorelease() {
    AutoreleasePool::getInstance()->addObject(this);
    return this;
}

AutoreleasePool* AutoreleasePool::getInstance() {
    static AutoreleasePool* s_instance = new AutoreleasePool();
    return s_instance;
}

void AutoreleasePool::addObject(Ref* object) {
    assert(object);
    m_objects.push_back(object);
}

// Releases the objects pooled so far. A release may destroy objects whose destructors
// autorelease others: those wait for the next drain.
void AutoreleasePool::drain() {
    if (m_objects.empty() || !m_draining.empty()) return;  // nothing to do, or already draining
    m_draining.swap(m_objects);
    for (size_t i = 0; i < m_draining.size(); ++i) m_draining[i]->release();
    m_draining.clear();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace stage
