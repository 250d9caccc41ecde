// A survey of a compiled stage: where its objects end up, its auto-scroll sections, its
// ground, pits and set pieces, worked out from the events the way the game places them.
// The checker's rules and the stage report read it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "stagefmt/stage_text.h"

namespace vorlank {

// A stage object as spawn_stage_object would place it.
struct PlacedObject {
    int32_t event;  // index of its event
    double x, y;    // centre of the solid box and of the sprite
    double half_width, half_height;
    double sprite_half_w, sprite_half_h;
    int32_t sprite_u, sprite_v;
    double top() const { return y - half_height; }
    double bottom() const { return y + half_height; }
};

// One auto-scroll: from its event until the event that ends it (another auto-scroll event
// or the goal pan), or -1 when nothing does.
struct ScrollSection {
    int32_t event, end_event;
    int32_t digit;    // direction digit: 0 left, 1 right, 2 up, 3 down
    double speed;     // px per frame
    double distance;  // px the view is carried (until the end event is due)
    double frames() const { return speed > 0 ? distance / speed : 0; }
    bool horizontal() const { return digit == 0 || digit == 1; }
};

// The stage's limits as they stand once every event left of x has run (-1: none);
// with `pending` false only limits made active at once count.
struct Limits {
    int32_t left = -1, right = -1, top = -1, bottom = -1;
};
Limits limits_at(const StageData& data, int64_t x, bool pending);

std::vector<PlacedObject> placed_objects(const StageData& data);
std::vector<ScrollSection> scroll_sections(const StageData& data);

// The name of the sheet piece whose rectangle the object's sprite uses, or "".
std::string sheet_piece_of(const PlacedObject& object);

// A number as the messages print it, with this many decimals.
std::string fixed(double value, int32_t decimals = 0);

// "file:line: event N (x X)", the place of a checker's message about event i.
std::string event_location(const CompiledStage& stage, const std::string& file, int32_t i);

// The report of `vorlank-stagec report`: length, vertical extent, ground heights, pits,
// set pieces, enemies by type and their first appearance, auto-scroll time and limit.
std::string stage_report(const CompiledStage& stage, const std::string& file);

}  // namespace vorlank
