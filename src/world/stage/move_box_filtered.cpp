// move_box as the game runs it: the plain scan of stage_objects.cpp, narrowed by a
// pre-filter. The solid boxes are mirrored in columns (box_scan.h) that find the slots
// a box can reach along x; only those are tested, still in slot order and with the
// plain scan's own test and push-outs, so every move comes out the same, bit for bit.
#include <bit>

#include "world/stage/box_scan.h"
#include "world/stage/move_box_rules.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

uint64_t slots_above(int32_t k) { return k + 1 >= BOX_SCAN_WORD ? 0 : ~uint64_t{0} << (k + 1); }

// The slots whose solid box reaches the moving box along x, for the x they were found
// at. Only these can overlap; a vertical pass keeps x, so it reuses them.
void find_reach(BoxMask& reach, double x, int32_t half_width) {
    strict_reach_x(world_state.solid_boxes, x, half_width, reach);
}

// Visits, in slot order, every solid object that the box overlaps at the moment the scan
// reaches it. A hit that moves x finds the reach again, and the scan goes on after the
// slot it hit.
template <typename OnHit>
void resolve_in_slot_order(BoxMask& reach, const double& x, const double& y, int32_t half_width, int32_t half_height,
                           OnHit on_hit) {
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) {
        uint64_t candidates = reach[word];
        while (candidates != 0) {
            const int32_t k = std::countr_zero(candidates);
            candidates &= candidates - 1;
            const StageObject& object = stage_objects[word * BOX_SCAN_WORD + k];
            if (object.type <= 0 || !overlaps_solid(object, x, y, half_width, half_height)) continue;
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

void mirror_stage_object(int32_t slot) {
    const StageObject& object = stage_objects[slot];
    if (object.type > 0) {
        set_box_column(world_state.solid_boxes, slot, object.x, object.half_width);
    } else {
        clear_box_column(world_state.solid_boxes, slot);
    }
}

void refresh_stage_object_boxes() {
    for (int32_t slot = 0; slot < STAGE_OBJECT_SLOTS; ++slot) mirror_stage_object(slot);
}

int32_t move_box(double& x, double& y, double& vx, double& vy, int32_t half_width, int32_t half_height) {
    int32_t result = MOVE_AIRBORNE;
    x += vx;
    BoxMask reach;
    find_reach(reach, x, half_width);
    resolve_in_slot_order(reach, x, y, half_width, half_height,
                          [&](const StageObject& object) { push_out_along_x(object, x, vx, half_width, result); });
    y += vy;
    resolve_in_slot_order(reach, x, y, half_width, half_height,
                          [&](const StageObject& object) { push_out_along_y(object, y, vy, half_height, result); });
    return result;
}

}  // namespace vorlank
