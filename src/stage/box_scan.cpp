// Vector compares over box columns. The arithmetic per slot is exactly the scans' own:
// |a - b| compared against (half extent + half extent), in double precision; only the
// order of evaluation across slots changes. AVX2 when the processor has it, else the
// SSE2 that every x86-64 has, else one slot at a time.
#include "stage/box_scan.h"

#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORLANK_BOX_SCAN_X86 1
#endif

namespace vorlank {

namespace {

enum class Bounds { strict, inclusive };

template <Bounds bounds>
bool inside(double distance, double reach) {
    if constexpr (bounds == Bounds::strict) {
        return distance < reach;
    } else {
        return distance <= reach;
    }
}

#ifdef VORLANK_BOX_SCAN_X86

template <Bounds bounds>
__attribute__((target("avx2"))) uint64_t word_avx2(const BoxColumns& c, int32_t word, double x, double y,
                                                    double hw, double hh) {
    constexpr int predicate = bounds == Bounds::strict ? _CMP_LT_OQ : _CMP_LE_OQ;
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
        const __m256d hit = _mm256_and_pd(_mm256_cmp_pd(dx, rx, predicate), _mm256_cmp_pd(dy, ry, predicate));
        mask |= static_cast<uint64_t>(_mm256_movemask_pd(hit)) << k;
    }
    return mask;
}

template <Bounds bounds>
uint64_t word_sse2(const BoxColumns& c, int32_t word, double x, double y, double hw, double hh) {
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
        __m128d hit;
        if constexpr (bounds == Bounds::strict) {
            hit = _mm_and_pd(_mm_cmplt_pd(dx, rx), _mm_cmplt_pd(dy, ry));
        } else {
            hit = _mm_and_pd(_mm_cmple_pd(dx, rx), _mm_cmple_pd(dy, ry));
        }
        mask |= static_cast<uint64_t>(_mm_movemask_pd(hit)) << k;
    }
    return mask;
}

using WordScan = uint64_t (*)(const BoxColumns&, int32_t, double, double, double, double);

template <Bounds bounds>
WordScan best_word_scan() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? word_avx2<bounds> : word_sse2<bounds>;
}

uint64_t strict_scan(const BoxColumns& c, int32_t word, double x, double y, double hw, double hh) {
    static const WordScan scan = best_word_scan<Bounds::strict>();
    return scan(c, word, x, y, hw, hh);
}

uint64_t inclusive_scan(const BoxColumns& c, int32_t word, double x, double y, double hw, double hh) {
    static const WordScan scan = best_word_scan<Bounds::inclusive>();
    return scan(c, word, x, y, hw, hh);
}

#else

template <Bounds bounds>
uint64_t word_one_by_one(const BoxColumns& c, int32_t word, double x, double y, double hw, double hh) {
    uint64_t mask = 0;
    const int32_t base = word * BOX_SCAN_WORD;
    for (int32_t k = 0; k < BOX_SCAN_WORD; ++k) {
        const int32_t i = base + k;
        const bool hit = inside<bounds>(std::fabs(c.x[i] - x), hw + c.half_width[i]) &&
                         inside<bounds>(std::fabs(c.y[i] - y), hh + c.half_height[i]);
        mask |= static_cast<uint64_t>(hit) << k;
    }
    return mask;
}

const auto strict_scan = word_one_by_one<Bounds::strict>;
const auto inclusive_scan = word_one_by_one<Bounds::inclusive>;

#endif

}  // namespace

void set_box_column(BoxColumns& columns, int32_t slot, double x, double y, double half_width,
                    double half_height) {
    columns.x[slot] = x;
    columns.y[slot] = y;
    columns.half_width[slot] = half_width;
    columns.half_height[slot] = half_height;
}

void clear_box_column(BoxColumns& columns, int32_t slot) {
    set_box_column(columns, slot, std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0, 0.0);
}

uint64_t strict_overlap_word(const BoxColumns& columns, int32_t word, double x, double y,
                             double half_width, double half_height) {
    return strict_scan(columns, word, x, y, half_width, half_height);
}

uint64_t inclusive_overlap_word(const BoxColumns& columns, int32_t word, double x, double y,
                                double half_width, double half_height) {
    return inclusive_scan(columns, word, x, y, half_width, half_height);
}

}  // namespace vorlank
