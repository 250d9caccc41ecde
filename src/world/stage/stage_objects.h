// Solid stage objects and move_box, the one collision operation of the game.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t STAGE_OBJECT_SLOTS = 256;
constexpr int32_t MOVE_AIRBORNE = 1;
constexpr int32_t MOVE_WALL_LEFT = 2;
constexpr int32_t MOVE_WALL_RIGHT = 4;
constexpr double LANDING_SPEED = 0.8;

struct StageObject {
    int32_t type;    // > 0 solid and drawn, 0 free, < 0 occupied but inert
    int32_t anchor;  // object_anchors[type]
    int32_t shape;   // type / 8
    double x;
    double y;
    double half_width;
    double half_height;
    int32_t sprite_u;
    int32_t sprite_v;
    int32_t sprite_w;
    int32_t sprite_h;
};

struct AnchorShift {
    int32_t x, y;
};
// How far an object of this anchor code sits from its event's point.
AnchorShift anchor_shift(int32_t anchor);

void clear_stage_objects();
void spawn_stage_object(int32_t type, double x, double y);
// Moves the box by its velocity and out of every solid object it runs into, one axis at
// a time, in slot order; the result is the OR of the MOVE_ bits.
int32_t move_box(double& x, double& y, double& vx, double& vy, int32_t half_width, int32_t half_height);

}  // namespace vorlank
