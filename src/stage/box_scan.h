// The pre-filter of the game's box scans: which of 256 slots a box overlaps, found 64
// slots at a time with vector compares, so that the scans resolve only those slots, still
// in slot order and with their own arithmetic.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t BOX_SCAN_SLOTS = 256;
constexpr int32_t BOX_SCAN_WORD = 64;  // slots per mask word
constexpr int32_t BOX_SCAN_WORDS = BOX_SCAN_SLOTS / BOX_SCAN_WORD;

// One column per field: the layout the vector compares load from. A slot that must
// never be found holds NaN in x (every compare with NaN is false).
struct BoxColumns {
    alignas(32) double x[BOX_SCAN_SLOTS];
    alignas(32) double y[BOX_SCAN_SLOTS];
    alignas(32) double half_width[BOX_SCAN_SLOTS];
    alignas(32) double half_height[BOX_SCAN_SLOTS];
};

void set_box_column(BoxColumns& columns, int32_t slot, double x, double y, double half_width,
                    double half_height);
void clear_box_column(BoxColumns& columns, int32_t slot);

// Bit k is set when slot 64 * word + k reaches the box along x:
// |slot x - x| < half_width + slot half_width (strict), the first half of move_box's
// overlap test. Along a stage, few objects pass it, and x is all a vertical move keeps.
uint64_t strict_reach_x_word(const BoxColumns& columns, int32_t word, double x, double half_width);
// Bit k is set when slot 64 * word + k overlaps the box centred on (x, y) with both
// bounds inclusive, as in the enemies' attack-box test:
// |slot x - x| <= half_width + slot half_width, and the same for y.
uint64_t inclusive_overlap_word(const BoxColumns& columns, int32_t word, double x, double y,
                                double half_width, double half_height);

}  // namespace vorlank
