// One finger on the screen.
#include "platform/Touch.h"

namespace stage {

Touch* Touch::create(intptr_t id, const Vec2& location) {
    Touch* touch = new Touch(id, location);
    touch->autorelease();
    return touch;
}

}  // namespace stage
