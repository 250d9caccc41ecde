// Stage objects: placing the solid boxes of a stage, and move_box, the game's whole
// collision: a pass over all 256 slots per axis, with no index to narrow it.
#include "world/stage/stage_objects.h"

#include <cmath>

#include "platform/draw.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t SHAPE_TYPES_PER_ROW = 8;  // eight object types share one shape
constexpr double RISING_SPEED_LIMIT = 0.8;  // fastest rise kept after hitting an underside

// Anchor codes shift an object by half a 16-pixel cell (1..8) or half a 24-pixel cell
// (11..18); every other code leaves it where the event put it.
constexpr int32_t ANCHOR_CODES = 19;
constexpr AnchorShift ANCHOR_SHIFTS[ANCHOR_CODES] = {
    {0, 0},      // 0
    {-8, 0},     // 1
    {8, 0},      // 2
    {0, -8},     // 3
    {0, 8},      // 4
    {-8, -8},    // 5
    {8, -8},     // 6
    {8, 8},      // 7
    {-8, 8},     // 8
    {0, 0},      // 9
    {0, 0},      // 10
    {-12, 0},    // 11
    {12, 0},     // 12
    {0, -12},    // 13
    {0, 12},     // 14
    {-12, -12},  // 15
    {12, -12},   // 16
    {12, 12},    // 17
    {-12, 12},   // 18
};

// A type the tables cannot describe still takes its slot, but as an inert object:
// a negative type, which is neither solid nor drawn, at the event's own position.
void place_inert_object(StageObject& object, int32_t type, double x, double y) {
    object = StageObject{};
    object.type = type < 0 ? type : -type;
    object.x = x;
    object.y = y;
}

void place_object(StageObject& object, int32_t type, double x, double y) {
    const int32_t anchor = stage_data.object_anchors[type];
    const int32_t shape_index = type / SHAPE_TYPES_PER_ROW;
    const ObjectShape& shape = stage_data.object_shapes[shape_index];
    const AnchorShift shift = anchor_shift(anchor);
    object.type = type;
    object.anchor = anchor;
    object.shape = shape_index;
    object.x = x + shift.x;
    object.y = y + shift.y;
    object.half_width = shape.half_width;
    object.half_height = shape.half_height;
    object.sprite_u = shape.sprite_u;
    object.sprite_v = shape.sprite_v;
    object.sprite_w = shape.sprite_w;
    object.sprite_h = shape.sprite_h;
}

// Strict on both axes: boxes that only touch do not overlap.
bool overlaps_solid(const StageObject& object, double x, double y, int32_t half_width, int32_t half_height) {
    return std::fabs(object.x - x) < half_width + object.half_width &&
           std::fabs(object.y - y) < half_height + object.half_height;
}

// Once vx is 0 after the first hit, a further overlap puts x on that object's centre
// line and counts as a right wall.
void push_out_along_x(const StageObject& object, double& x, double& vx, int32_t half_width, int32_t& result) {
    x = object.x - (half_width + object.half_width) * sign_of(vx);
    result |= vx < 0 ? MOVE_WALL_LEFT : MOVE_WALL_RIGHT;
    vx = 0;
}

// Landing leaves vy at LANDING_SPEED rather than 0, so a resting box sinks a little every
// frame and is pushed back on top, reporting ground each time.
void push_out_along_y(const StageObject& object, double& y, double& vy, int32_t half_height, int32_t& result) {
    y = object.y - (half_height + object.half_height) * sign_of(vy);
    if (vy > 0) {
        result &= ~MOVE_AIRBORNE;
        vy = LANDING_SPEED;
    } else if (vy < -RISING_SPEED_LIMIT) {
        vy = -RISING_SPEED_LIMIT;
    }
}

}  // namespace

AnchorShift anchor_shift(int32_t anchor) {
    if (anchor < 0 || anchor >= ANCHOR_CODES) return {0, 0};
    return ANCHOR_SHIFTS[anchor];
}

void clear_stage_objects() {
    for (StageObject& object : stage_objects) object.type = 0;
    stage_object_cursor = 0;
}

void spawn_stage_object(int32_t type, double x, double y) {
    StageObject& object = stage_objects[stage_object_cursor];
    if (object.type == 0) {
        if (type > 0 && type < OBJECT_TYPES) {
            place_object(object, type, x, y);
        } else if (type != 0) {
            place_inert_object(object, type, x, y);
        }
    }
    stage_object_cursor = (stage_object_cursor + 1) % STAGE_OBJECT_SLOTS;
}

// Every slot in slot order on each axis; a hit changes x or y for the slots after it.
int32_t move_box(double& x, double& y, double& vx, double& vy, int32_t half_width, int32_t half_height) {
    int32_t result = MOVE_AIRBORNE;
    x += vx;
    for (const StageObject& object : stage_objects) {
        if (object.type > 0 && overlaps_solid(object, x, y, half_width, half_height)) {
            push_out_along_x(object, x, vx, half_width, result);
        }
    }
    y += vy;
    for (const StageObject& object : stage_objects) {
        if (object.type > 0 && overlaps_solid(object, x, y, half_width, half_height)) {
            push_out_along_y(object, y, vy, half_height, result);
        }
    }
    return result;
}

}  // namespace vorlank
