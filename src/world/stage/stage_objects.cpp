// Stage objects: placing the solid boxes of a stage, and move_box, which moves a box
// against them one axis at a time.
//
// move_box is the hottest scan of a frame (the player and every colliding enemy, two
// passes over all 256 slots each), so the solid boxes are mirrored in columns that a
// vector pre-filter reads. The filter only narrows which slots the plain overlap test
// looks at; the slots are still resolved in slot order with the plain arithmetic.
#include "world/stage/stage_objects.h"

#include <bit>
#include <cmath>

#include "platform/draw.h"
#include "world/stage/box_scan.h"
#include "world/stage/stage_file.h"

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

bool overlaps(const StageObject& object, double x, double y, int32_t half_width, int32_t half_height) {
    return std::fabs(object.x - x) < half_width + object.half_width &&
           std::fabs(object.y - y) < half_height + object.half_height;
}

// Columns of the solid objects' boxes, kept in step with the table by every write to
// it (spawn, clear, refresh). Slots that are not solid never match.
BoxColumns solid_boxes = empty_box_columns();

void mirror_slot(int32_t slot) {
    const StageObject& object = stage_objects[slot];
    if (object.type > 0) {
        set_box_column(solid_boxes, slot, object.x, object.half_width);
    } else {
        clear_box_column(solid_boxes, slot);
    }
}

uint64_t slots_above(int32_t k) { return k + 1 >= BOX_SCAN_WORD ? 0 : ~uint64_t{0} << (k + 1); }

// The slots whose solid box reaches the moving box along x, for the x they were found
// at. Only these can overlap; a vertical pass keeps x, so it reuses them.
void find_reach(BoxMask& reach, double x, int32_t half_width) { strict_reach_x(solid_boxes, x, half_width, reach); }

// Visits, in slot order, every solid object that the box overlaps at the moment the scan
// reaches it, with the plain overlap test. A hit that moves x finds the reach again,
// and the scan goes on after the slot it hit.
template <typename OnHit>
void resolve_in_slot_order(BoxMask& reach, const double& x, const double& y, int32_t half_width, int32_t half_height,
                           OnHit on_hit) {
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) {
        uint64_t candidates = reach[word];
        while (candidates != 0) {
            const int32_t k = std::countr_zero(candidates);
            candidates &= candidates - 1;
            const StageObject& object = stage_objects[word * BOX_SCAN_WORD + k];
            if (object.type <= 0 || !overlaps(object, x, y, half_width, half_height)) continue;
            const double x_before = x;
            on_hit(object);
            if (x != x_before) {
                find_reach(reach, x, half_width);
                candidates = reach[word] & slots_above(k);
            }
        }
    }
}

}  // namespace

AnchorShift anchor_shift(int32_t anchor) {
    if (anchor < 0 || anchor >= ANCHOR_CODES) return {0, 0};
    return ANCHOR_SHIFTS[anchor];
}

void refresh_stage_object_boxes() {
    for (int32_t slot = 0; slot < STAGE_OBJECT_SLOTS; ++slot) mirror_slot(slot);
}

void clear_stage_objects() {
    for (StageObject& object : stage_objects) object.type = 0;
    stage_object_cursor = 0;
    refresh_stage_object_boxes();
}

void spawn_stage_object(int32_t type, double x, double y) {
    StageObject& object = stage_objects[stage_object_cursor];
    if (object.type == 0) {
        if (type > 0 && type < OBJECT_TYPES) {
            place_object(object, type, x, y);
        } else if (type != 0) {
            place_inert_object(object, type, x, y);
        }
        mirror_slot(stage_object_cursor);
    }
    stage_object_cursor = (stage_object_cursor + 1) % STAGE_OBJECT_SLOTS;
}

int32_t move_box(double& x, double& y, double& vx, double& vy, int32_t half_width, int32_t half_height) {
    int32_t result = MOVE_AIRBORNE;

    // Once vx is 0 after the first hit, a further overlap puts x on that object's centre
    // line and counts as a right wall: the scan resolves objects strictly in slot order.
    x += vx;
    BoxMask reach;
    find_reach(reach, x, half_width);
    resolve_in_slot_order(reach, x, y, half_width, half_height, [&](const StageObject& object) {
        x = object.x - (half_width + object.half_width) * sign_of(vx);
        result |= vx < 0 ? MOVE_WALL_LEFT : MOVE_WALL_RIGHT;
        vx = 0;
    });

    // Landing leaves vy at 0.8 rather than 0, so a resting box sinks a little every frame
    // and is pushed back on top, reporting ground each time.
    y += vy;
    resolve_in_slot_order(reach, x, y, half_width, half_height, [&](const StageObject& object) {
        y = object.y - (half_height + object.half_height) * sign_of(vy);
        if (vy > 0) {
            result &= ~MOVE_AIRBORNE;
            vy = LANDING_SPEED;
        } else if (vy < -RISING_SPEED_LIMIT) {
            vy = -RISING_SPEED_LIMIT;
        }
    });
    return result;
}

}  // namespace vorlank
