// The pre-filter of move_box: which of 256 slots a box may reach along x, so that the
// scan tests only those slots, still in slot order and with its own arithmetic. Each
// slot is filed in bins of 32 pixels along x; a query takes the slots of the few bins it
// covers. Queries that bins cannot place go through vector compares, 64 slots at a time.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t BOX_SCAN_SLOTS = 256;
constexpr int32_t BOX_SCAN_WORD = 64;  // slots per mask word
constexpr int32_t BOX_SCAN_WORDS = BOX_SCAN_SLOTS / BOX_SCAN_WORD;

constexpr int32_t BOX_BINS = 256;  // per axis; bin b holds every 256th stretch of 32 pixels

// The slots whose box covers each bin. A box too long for the bins or too far out for
// their arithmetic is in every bin; one with NaN is in none (no test with NaN passes).
struct BoxBins {
    uint64_t slots[BOX_BINS][BOX_SCAN_WORDS];
    uint64_t everywhere[BOX_SCAN_WORDS];
    uint8_t first[BOX_SCAN_SLOTS];  // the slot's first bin
    int16_t count[BOX_SCAN_SLOTS];  // bins from the first one; 0: none, BOX_BINS: every bin
};

// One column per field: the layout the vector compares load from. A slot that must
// never be found holds NaN in x (every compare with NaN is false). The float columns
// hold the same boxes rounded to float with a margin, for compares of eight at a time.
struct BoxColumns {
    alignas(32) double x[BOX_SCAN_SLOTS];
    alignas(32) double half_width[BOX_SCAN_SLOTS];
    alignas(32) float x_float[BOX_SCAN_SLOTS];
    alignas(32) float reach_x_float[BOX_SCAN_SLOTS];  // half width + the margin
    uint8_t beyond_float[BOX_SCAN_SLOTS];             // 1: too far out for the float compares
    int32_t beyond_float_count;
    BoxBins bins_x;
};

// Columns with no slot that can be found.
BoxColumns empty_box_columns();
void set_box_column(BoxColumns& columns, int32_t slot, double x, double half_width);
void clear_box_column(BoxColumns& columns, int32_t slot);

// Bit k of word w stands for slot 64 * w + k.
using BoxMask = uint64_t[BOX_SCAN_WORDS];

// Candidates: every slot that passes the test below has its bit set, and the bins or
// the float compares may set a few more, so the caller still runs its own test on each.
//
// Strict reach along x, the first half of move_box's overlap test:
// |slot x - x| < half_width + slot half_width. Along a stage few objects pass it, and
// x is all that a vertical move keeps.
void strict_reach_x(const BoxColumns& columns, double x, double half_width, BoxMask& found);

}  // namespace vorlank
