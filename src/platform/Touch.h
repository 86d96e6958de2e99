// One finger on the screen, in design points with y up.
#pragma once

#include <cstdint>

#include "platform/Ref.h"
#include "platform/Types.h"

namespace stage {

class Touch : public Ref {
public:
    // The touch comes back already autoreleased, so a caller that keeps it must retain it.
    static Touch* create(intptr_t id, const Vec2& location);
    intptr_t getID() const { return m_id; }
    Vec2 getLocation() const { return m_location; }
    Vec2 getPreviousLocation() const { return m_previous; }
    Vec2 getStartLocation() const { return m_start; }
    // The old location is saved before it is overwritten; m_start stays put. Start (1,1), then
    // moves to (4,1) and (6,1), leave previous (4,1).
    void moveTo(const Vec2& location) { m_previous = m_location; m_location = location; }

private:
    // All three positions begin equal, so movement reads as zero until the first moveTo.
    Touch(intptr_t id, const Vec2& location) : m_id(id), m_location(location), m_previous(location), m_start(location) {}
    intptr_t m_id;
    Vec2 m_location, m_previous, m_start;
};

}  // namespace stage
