// One touch point in design space, and the (empty) event object.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Touch : public Ref {
public:
    Touch() = default;
    Touch(int id, const Vec2& location) { setTouchInfo(id, location); }

    int getID() const { return m_id; }
    // Current location in design space.
    Vec2 getLocation() const { return m_location; }
    // Location at the previous touch event.
    Vec2 getPreviousLocation() const { return m_previous; }
    // Location where the touch began.
    Vec2 getStartLocation() const { return m_start; }
    Vec2 getDelta() const { return m_location - m_previous; }

    // Starts the touch at `location`.
    void setTouchInfo(int id, const Vec2& location) {
        m_id = id;
        m_location = m_previous = m_start = location;
    }
    // Moves the touch (the old location becomes the previous one).
    void moveTo(const Vec2& location) {
        m_previous = m_location;
        m_location = location;
    }

private:
    int m_id = 0;
    Vec2 m_location;
    Vec2 m_previous;
    Vec2 m_start;
};

class Event : public Ref {};

}  // namespace engine
