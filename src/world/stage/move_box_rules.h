// What move_box does with one stage object, shared by the plain scan (stage_objects.cpp)
// and the filtered one (move_box_filtered.cpp), so the two differ only in which slots
// they look at.
#pragma once
#include <cmath>
#include <cstdint>

#include "platform/draw.h"
#include "world/stage/stage_objects.h"

namespace vorlank {

constexpr double RISING_SPEED_LIMIT = 0.8;  // fastest rise kept after hitting an underside

// Strict on both axes: boxes that only touch do not overlap.
inline bool overlaps_solid(const StageObject& object, double x, double y, int32_t half_width, int32_t half_height) {
    return std::fabs(object.x - x) < half_width + object.half_width &&
           std::fabs(object.y - y) < half_height + object.half_height;
}

// Once vx is 0 after the first hit, a further overlap puts x on that object's centre
// line and counts as a right wall.
inline void push_out_along_x(const StageObject& object, double& x, double& vx, int32_t half_width, int32_t& result) {
    x = object.x - (half_width + object.half_width) * sign_of(vx);
    result |= vx < 0 ? MOVE_WALL_LEFT : MOVE_WALL_RIGHT;
    vx = 0;
}

// Landing leaves vy at LANDING_SPEED rather than 0, so a resting box sinks a little every
// frame and is pushed back on top, reporting ground each time.
inline void push_out_along_y(const StageObject& object, double& y, double& vy, int32_t half_height, int32_t& result) {
    y = object.y - (half_height + object.half_height) * sign_of(vy);
    if (vy > 0) {
        result &= ~MOVE_AIRBORNE;
        vy = LANDING_SPEED;
    } else if (vy < -RISING_SPEED_LIMIT) {
        vy = -RISING_SPEED_LIMIT;
    }
}

// Keeps the filter's mirror of one slot in step after a write to it.
void mirror_stage_object(int32_t slot);

}  // namespace vorlank
