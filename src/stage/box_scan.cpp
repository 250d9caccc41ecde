// Vector compares over box columns. The arithmetic per slot is exactly the scans' own:
// |a - b| compared against (half extent + half extent), in double precision; only the
// order of evaluation across slots changes. AVX2 when the processor has it, else the
// SSE2 that every x86-64 has, else one slot at a time.
#include "stage/box_scan.h"

#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// The GNU test is there because the target attribute and the __builtin_cpu calls below are
// compiler extensions.
#define VORLANK_BOX_SCAN_X86 1
#endif

namespace vorlank {

namespace {

using ReachScan = uint64_t (*)(const BoxColumns&, int32_t, double, double);
using OverlapScan = uint64_t (*)(const BoxColumns&, int32_t, double, double, double, double);

#ifdef VORLANK_BOX_SCAN_X86

// Tests four slots per step; bit k of the result stands for slot word * BOX_SCAN_WORD + k. The
// target attribute allows AVX2 instructions in this function alone, so it may be called only after
// has_avx2 has said yes.
__attribute__((target("avx2"))) uint64_t reach_x_avx2(const BoxColumns& c, int32_t word, double x, double hw) {
    // -0.0 has only the sign bit set, so the andnot below clears that bit and yields the absolute
    // value, as fabs does.
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d vx = _mm256_set1_pd(x), vhw = _mm256_set1_pd(hw);
    const int32_t base = word * BOX_SCAN_WORD;
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; k += 4) {
        // The aligned loads need each column to start on a 32-byte boundary, and BOX_SCAN_WORD to
        // be a multiple of 4.
        const __m256d dx = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_load_pd(c.x + base + k), vx));
        const __m256d rx = _mm256_add_pd(vhw, _mm256_load_pd(c.half_width + base + k));
        // movemask yields one bit per lane; at k = 8 they land in bits 8..11. The comparison is
        // ordered, so a NaN never sets its bit. It is also strict: centres 10 apart with half
        // widths 6 and 4 give 10 < 10, no hit.
        mask |= static_cast<uint64_t>(_mm256_movemask_pd(_mm256_cmp_pd(dx, rx, _CMP_LT_OQ))) << k;
    }
    return mask;
}

// The same test two slots at a time, with 16-byte aligned loads. This comparison is false for NaN
// too, so both versions return the same mask.
uint64_t reach_x_sse2(const BoxColumns& c, int32_t word, double x, double hw) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d vx = _mm_set1_pd(x), vhw = _mm_set1_pd(hw);
    const int32_t base = word * BOX_SCAN_WORD;
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; k += 2) {
        const __m128d dx = _mm_andnot_pd(sign, _mm_sub_pd(_mm_load_pd(c.x + base + k), vx));
        const __m128d rx = _mm_add_pd(vhw, _mm_load_pd(c.half_width + base + k));
        mask |= static_cast<uint64_t>(_mm_movemask_pd(_mm_cmplt_pd(dx, rx))) << k;
    }
    return mask;
}

// Unlike the reach scan, this tests both axes and counts touching edges: a distance of 10 against
// half extents 6 and 4 is a hit, as 10 <= 10.
__attribute__((target("avx2"))) uint64_t overlap_avx2(const BoxColumns& c, int32_t word, double x, double y,
                                                       double hw, double hh) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d vx = _mm256_set1_pd(x), vy = _mm256_set1_pd(y);
    const __m256d vhw = _mm256_set1_pd(hw), vhh = _mm256_set1_pd(hh);
    const int32_t base = word * BOX_SCAN_WORD;
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; k += 4) {
        const int32_t i = base + k;
        const __m256d dx = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_load_pd(c.x + i), vx));
        const __m256d dy = _mm256_andnot_pd(sign, _mm256_sub_pd(_mm256_load_pd(c.y + i), vy));
        const __m256d rx = _mm256_add_pd(vhw, _mm256_load_pd(c.half_width + i));
        const __m256d ry = _mm256_add_pd(vhh, _mm256_load_pd(c.half_height + i));
        // Each comparison fills its lane with all ones or all zeros, so the AND keeps only slots
        // that overlap on both axes.
        const __m256d hit = _mm256_and_pd(_mm256_cmp_pd(dx, rx, _CMP_LE_OQ), _mm256_cmp_pd(dy, ry, _CMP_LE_OQ));
        mask |= static_cast<uint64_t>(_mm256_movemask_pd(hit)) << k;
    }
    return mask;
}

// Must stay in step with overlap_avx2: the same sums and the same inclusive comparison, or results
// would depend on the processor.
uint64_t overlap_sse2(const BoxColumns& c, int32_t word, double x, double y, double hw, double hh) {
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d vx = _mm_set1_pd(x), vy = _mm_set1_pd(y);
    const __m128d vhw = _mm_set1_pd(hw), vhh = _mm_set1_pd(hh);
    const int32_t base = word * BOX_SCAN_WORD;
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; k += 2) {
        const int32_t i = base + k;
        const __m128d dx = _mm_andnot_pd(sign, _mm_sub_pd(_mm_load_pd(c.x + i), vx));
        const __m128d dy = _mm_andnot_pd(sign, _mm_sub_pd(_mm_load_pd(c.y + i), vy));
        const __m128d rx = _mm_add_pd(vhw, _mm_load_pd(c.half_width + i));
        const __m128d ry = _mm_add_pd(vhh, _mm_load_pd(c.half_height + i));
        const __m128d hit = _mm_and_pd(_mm_cmple_pd(dx, rx), _mm_cmple_pd(dy, ry));
        mask |= static_cast<uint64_t>(_mm_movemask_pd(hit)) << k;
    }
    return mask;
}

bool has_avx2() {
    // Fills in the processor data the next call reads, so the check also works during static
    // initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

ReachScan best_reach_scan() { return has_avx2() ? reach_x_avx2 : reach_x_sse2; }
OverlapScan best_overlap_scan() { return has_avx2() ? overlap_avx2 : overlap_sse2; }

#else

// Plain form of the reach test. The cast to 64 bits comes before the shift, because shifting an
// int by 32 or more would be undefined.
uint64_t reach_x_one_by_one(const BoxColumns& c, int32_t word, double x, double hw) {
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; ++k) {
        const int32_t i = word * BOX_SCAN_WORD + k;
        mask |= static_cast<uint64_t>(std::fabs(c.x[i] - x) < hw + c.half_width[i]) << k;
    }
    return mask;
}

// A NaN in x makes the first comparison false, so an emptied slot is rejected here as in the
// vector versions.
uint64_t overlap_one_by_one(const BoxColumns& c, int32_t word, double x, double y, double hw, double hh) {
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; ++k) {
        const int32_t i = word * BOX_SCAN_WORD + k;
        const bool hit = std::fabs(c.x[i] - x) <= hw + c.half_width[i] &&
                         std::fabs(c.y[i] - y) <= hh + c.half_height[i];
        mask |= static_cast<uint64_t>(hit) << k;
    }
    return mask;
}

ReachScan best_reach_scan() { return reach_x_one_by_one; }
OverlapScan best_overlap_scan() { return overlap_one_by_one; }

#endif

}  // namespace

// x and y are the box's centre and the extents are half sizes, as the scans compare centre
// distances with sums of halves.
void set_box_column(BoxColumns& columns, int32_t slot, double x, double y, double half_width,
                    double half_height) {
    columns.x[slot] = x;
    columns.y[slot] = y;
    columns.half_width[slot] = half_width;
    columns.half_height[slot] = half_height;
}

void clear_box_column(BoxColumns& columns, int32_t slot) {
    // A NaN centre makes every x comparison false, so the slot never matches in either scan. Zeros
    // would instead leave a point at the origin that a box lying there could hit.
    set_box_column(columns, slot, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 0.0);
}

uint64_t strict_reach_x_word(const BoxColumns& columns, int32_t word, double x, double half_width) {
    // The scan is chosen on the first call and kept, so the processor is queried once and later
    // calls only go through the pointer.
    static const ReachScan scan = best_reach_scan();
    return scan(columns, word, x, half_width);
}

// Returns one word of hits, with bit k for slot word * BOX_SCAN_WORD + k; covering a longer table
// takes one call per word.
uint64_t inclusive_overlap_word(const BoxColumns& columns, int32_t word, double x, double y,
                                double half_width, double half_height) {
    static const OverlapScan scan = best_overlap_scan();
    return scan(columns, word, x, y, half_width, half_height);
}

}  // namespace vorlank
