/*
 * Turns a block's rotation into its six world push directions, in opposite pairs, and names them
 * by the same index, so both lists must keep one order.
 */
#include "puzzle/slide_rules.h"

namespace puzzle {

using engine::Vector3;

std::array<Vector3, kSlideAxisCount> SlideAxes(const engine::Quaternion& rotation) {
    const Vector3 forward = rotation * Vector3::forward(), right = rotation * Vector3::right(), up = rotation * Vector3::up();
    return {forward, -forward, right, -right, up, -up};
}

const char* SlideAxisName(int axis) {
    static const char* const names[kSlideAxisCount] = {"forward", "back", "right", "left", "up", "down"};
    return (axis >= 0 && axis < kSlideAxisCount) ? names[axis] : "?";
}

}  // namespace puzzle
