// Intrusive reference counting, the per-frame autorelease pool and a retaining array.
//
// An object starts with a count of one. create() functions hand their result to the pool,
// which the director drains after every frame: whoever wants to keep it must retain it.
#pragma once

#include <cassert>
#include <cstddef>
#include <vector>

namespace stage {

class Ref {
public:
    virtual ~Ref();
    void retain();
    void release();           // deletes the object when the count reaches zero
    Ref* autorelease();       // one release at the next drain of the pool
    unsigned getReferenceCount() const { return m_referenceCount; }

protected:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    unsigned m_referenceCount = 1;
};

// The pool of objects waiting for their deferred release.
class AutoreleasePool {
public:
    static AutoreleasePool* getInstance();
    void addObject(Ref* object);
    void drain();              // releases every object once; objects added meanwhile wait
    size_t size() const { return m_objects.size(); }
    bool contains(const Ref* object) const;

private:
    std::vector<Ref*> m_objects;
    std::vector<Ref*> m_draining;  // the batch being released; kept to reuse its storage
};

// The body of a create(): runs init() on a new object and hands it to the pool, or deletes it
// and returns null when init() fails.
template <class T>
T* autoreleaseIfInit(T* object) {
    if (object->init()) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

// Array that retains what it holds and releases it on removal or destruction.
template <class T>
class RefVector {
public:
    RefVector() = default;
    RefVector(const RefVector& o) : m_items(o.m_items) { for (T* p : m_items) p->retain(); }
    RefVector& operator=(const RefVector& o) {
        if (this != &o) {
            for (T* p : o.m_items) p->retain();
            clear();
            m_items = o.m_items;
        }
        return *this;
    }
    ~RefVector() { clear(); }

    void pushBack(T* item) {
        assert(item);
        item->retain();
        m_items.push_back(item);
    }
    void eraseObject(T* item) {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == item) {
                m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
                item->release();
                return;
            }
    }
    void clear() {
        std::vector<T*> old;
        old.swap(m_items);
        for (T* p : old) p->release();
    }
    T* at(size_t i) const { return m_items.at(i); }
    T* operator[](size_t i) const { return m_items[i]; }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    bool contains(const T* item) const {
        for (T* p : m_items) if (p == item) return true;
        return false;
    }
    typename std::vector<T*>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<T*> m_items;
};

}  // namespace stage
