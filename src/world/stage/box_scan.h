// The pre-filter of the game's box scans: which of 256 slots a box may overlap, found 64
// slots at a time with vector compares, so that the scans test only those slots, still
// in slot order and with their own arithmetic.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t BOX_SCAN_SLOTS = 256;
constexpr int32_t BOX_SCAN_WORD = 64;  // slots per mask word
constexpr int32_t BOX_SCAN_WORDS = BOX_SCAN_SLOTS / BOX_SCAN_WORD;

// One column per field: the layout the vector compares load from. A slot that must
// never be found holds NaN in x (every compare with NaN is false). The float columns
// hold the same boxes rounded to float with a margin, for compares of eight at a time.
struct BoxColumns {
    alignas(32) double x[BOX_SCAN_SLOTS];
    alignas(32) double y[BOX_SCAN_SLOTS];
    alignas(32) double half_width[BOX_SCAN_SLOTS];
    alignas(32) double half_height[BOX_SCAN_SLOTS];
    alignas(32) float x_float[BOX_SCAN_SLOTS];
    alignas(32) float y_float[BOX_SCAN_SLOTS];
    alignas(32) float reach_x_float[BOX_SCAN_SLOTS];  // half width + the margin
    alignas(32) float reach_y_float[BOX_SCAN_SLOTS];
    uint8_t beyond_float[BOX_SCAN_SLOTS];  // 1: too far out for the float compares
    int32_t beyond_float_count;
};

// Columns with no slot that can be found.
BoxColumns empty_box_columns();
void set_box_column(BoxColumns& columns, int32_t slot, double x, double y, double half_width,
                    double half_height);
void clear_box_column(BoxColumns& columns, int32_t slot);

// Bit k of word w stands for slot 64 * w + k.
using BoxMask = uint64_t[BOX_SCAN_WORDS];

// Candidates: every slot that passes the test below has its bit set, and the float
// compares may set a few more, so the caller still runs its own test on each.
//
// Strict reach along x, the first half of move_box's overlap test:
// |slot x - x| < half_width + slot half_width. Along a stage few objects pass it, and
// x is all that a vertical move keeps.
void strict_reach_x(const BoxColumns& columns, double x, double half_width, BoxMask& found);
// Inclusive overlap on both axes, as in the enemies' attack-box test:
// |slot x - x| <= half_width + slot half_width and the same for y.
void inclusive_overlap(const BoxColumns& columns, double x, double y, double half_width, double half_height,
                       BoxMask& found);

}  // namespace vorlank
