// Bins and vector compares over box columns. A found slot is only a candidate: move_box
// runs its own test on it, so nothing here may miss a slot that the test would
// pass, and a few that it would not may be found.
//
// Bins: a box of centre c and half size h (below 0 counts as 0) is filed in every bin
// that [c - h - 1, c + h + 1] touches, and so is a query. Two boxes that the test finds
// overlapping along x have |difference of centres| <= sum of half sizes (plus far
// less than the margin of one pixel for the tests' rounding), so their stretches share
// a point and therefore a bin; bins repeat every 256 * 32 pixels, which only adds
// candidates. The arithmetic is exact to far below a pixel up to FLOAT_LIMIT; anything
// further out, infinite or longer than the bins is everywhere, and a query that bins
// cannot place goes through the compares.
//
// The other queries use float columns, eight slots per AVX2 compare. Rounding a coordinate
// of at most FLOAT_LIMIT to float moves it by at most FLOAT_LIMIT * 2^-24 = 1/16, so
// the difference of two is off by at most 1/8, and the sums and compares add less than
// 1/4 more for reaches up to 2 * FLOAT_LIMIT; a margin of one pixel on every reach
// therefore keeps every true overlap. Boxes further out, and queries from further out,
// use the double columns with the scan's own arithmetic, which find exactly their slots.
// SSE2, which every x86-64 has, stands in where AVX2 is missing; elsewhere the compares
// go one slot at a time.
#include "world/stage/box_scan.h"

#include <cmath>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VORLANK_BOX_SCAN_X86 1
#endif

namespace vorlank {

namespace {

constexpr double FLOAT_LIMIT = 1048576.0;  // 2^20 pixels
constexpr float FLOAT_MARGIN = 1.0f;
constexpr double BIN_MARGIN = 1.0;
constexpr double BIN_SIDE = 32.0;

bool beyond_float(double value) { return std::fabs(value) > FLOAT_LIMIT; }  // false for NaN

struct Query {
    double x, half_width;
};

using WordScan = uint64_t (*)(const BoxColumns&, int32_t, const Query&);

// ---- one slot at a time ----

uint64_t reach_x_exact(const BoxColumns& c, int32_t word, const Query& q) {
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; ++k) {
        const int32_t i = word * BOX_SCAN_WORD + k;
        mask |= static_cast<uint64_t>(std::fabs(c.x[i] - q.x) < q.half_width + c.half_width[i]) << k;
    }
    return mask;
}

#ifdef VORLANK_BOX_SCAN_X86

// ---- AVX2: eight floats per compare ----

__attribute__((target("avx2"))) uint64_t reach_x_avx2(const BoxColumns& c, int32_t word, const Query& q) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 x = _mm256_set1_ps(static_cast<float>(q.x));
    const __m256 hw = _mm256_set1_ps(static_cast<float>(q.half_width));
    const int32_t base = word * BOX_SCAN_WORD;
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; k += 8) {
        const __m256 dx = _mm256_andnot_ps(sign, _mm256_sub_ps(_mm256_load_ps(c.x_float + base + k), x));
        const __m256 rx = _mm256_add_ps(hw, _mm256_load_ps(c.reach_x_float + base + k));
        mask |= static_cast<uint64_t>(_mm256_movemask_ps(_mm256_cmp_ps(dx, rx, _CMP_LE_OQ))) << k;
    }
    return mask;
}

// ---- SSE2: four floats per compare ----

uint64_t reach_x_sse2(const BoxColumns& c, int32_t word, const Query& q) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 x = _mm_set1_ps(static_cast<float>(q.x));
    const __m128 hw = _mm_set1_ps(static_cast<float>(q.half_width));
    const int32_t base = word * BOX_SCAN_WORD;
    uint64_t mask = 0;
    for (int32_t k = 0; k < BOX_SCAN_WORD; k += 4) {
        const __m128 dx = _mm_andnot_ps(sign, _mm_sub_ps(_mm_load_ps(c.x_float + base + k), x));
        const __m128 rx = _mm_add_ps(hw, _mm_load_ps(c.reach_x_float + base + k));
        mask |= static_cast<uint64_t>(_mm_movemask_ps(_mm_cmple_ps(dx, rx))) << k;
    }
    return mask;
}

bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

WordScan float_reach_scan() { return has_avx2() ? reach_x_avx2 : reach_x_sse2; }

#else

WordScan float_reach_scan() { return reach_x_exact; }

#endif

// ---- bins ----

constexpr int16_t EVERY_BIN = BOX_BINS;

struct BinSpan {
    uint8_t first;
    int16_t count;  // 0: no bin, EVERY_BIN: all of them
};

// Bins counted from 2^20 bins to the left (a multiple of BOX_BINS, so a bin's place in
// the ring stays), which makes every position the bins take (within +-2^16 bins)
// positive, and truncation a floor: one multiply, add and conversion. The sum rounds to
// 2^-32 of a bin, so a stretch that ends within that below a bin's edge may come out in
// the next bin: at its far end that only adds a bin, at its near end it loses less than
// 2^-27 pixels of the pixel of margin, and the box itself is still in every bin it
// covers.
constexpr double PER_BIN = 1.0 / BIN_SIDE;  // a power of two: the product is exact
constexpr double BIN_ORIGIN = 1048576.0;
static_assert(static_cast<int64_t>(BIN_ORIGIN) % BOX_BINS == 0);

inline int64_t bin_of(double position) { return static_cast<int64_t>(position * PER_BIN + BIN_ORIGIN); }

// The bins a box of centre c and half size h covers along one axis; placeable is false
// when the box is too far out or too long for bins (a slot is then in every bin, and a
// query goes through the compares).
inline BinSpan bin_span(double c, double h, bool& placeable) {
    placeable = true;
    // One pair of compares for the common case: both finite and near (NaN fails them).
    if (!(std::fabs(c) <= FLOAT_LIMIT && std::fabs(h) <= FLOAT_LIMIT)) [[unlikely]] {
        if (std::isnan(c) || std::isnan(h)) return {0, 0};
        placeable = false;
        return {0, EVERY_BIN};
    }
    const double reach = (h > 0 ? h : 0.0) + BIN_MARGIN;
    const int64_t low = bin_of(c - reach);
    const int64_t high = bin_of(c + reach);
    if (high - low + 1 >= BOX_BINS) {
        placeable = false;
        return {0, EVERY_BIN};
    }
    return {static_cast<uint8_t>(low & (BOX_BINS - 1)), static_cast<int16_t>(high - low + 1)};
}

void file_in_bins(BoxBins& bins, int32_t slot, BinSpan span, bool on) {
    const int32_t word = slot / BOX_SCAN_WORD;
    const uint64_t bit = uint64_t{1} << (slot % BOX_SCAN_WORD);
    if (span.count == EVERY_BIN) {
        bins.everywhere[word] = on ? bins.everywhere[word] | bit : bins.everywhere[word] & ~bit;
        return;
    }
    for (int32_t i = 0; i < span.count; ++i) {
        uint64_t& slots = bins.slots[(span.first + i) & (BOX_BINS - 1)][word];
        slots = on ? slots | bit : slots & ~bit;
    }
}

void file_slot(BoxBins& bins, int32_t slot, BinSpan span) {
    if (span.first == bins.first[slot] && span.count == bins.count[slot]) return;
    file_in_bins(bins, slot, {bins.first[slot], bins.count[slot]}, false);
    file_in_bins(bins, slot, span, true);
    bins.first[slot] = span.first;
    bins.count[slot] = span.count;
}

void set_bins(BoxBins& bins, int32_t slot, double c, double h) {
    bool placeable = true;
    file_slot(bins, slot, bin_span(c, h, placeable));
}

// The slots filed in the bins that the query covers; false when bins cannot place it.
inline bool binned_slots(const BoxBins& bins, double c, double h, BoxMask& found) {
    bool placeable = true;
    const BinSpan span = bin_span(c, h, placeable);
    if (!placeable || span.count == 0) return false;
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) found[word] = bins.everywhere[word];
    for (int32_t i = 0; i < span.count; ++i) {
        const uint64_t* slots = bins.slots[(span.first + i) & (BOX_BINS - 1)];
        for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) found[word] |= slots[word];
    }
    return true;
}

bool float_compares_hold(const BoxColumns& c, const Query& q) {
    return c.beyond_float_count == 0 && !beyond_float(q.x) && !beyond_float(q.half_width);
}

}  // namespace

BoxColumns empty_box_columns() {
    BoxColumns columns{};
    for (int32_t slot = 0; slot < BOX_SCAN_SLOTS; ++slot) clear_box_column(columns, slot);
    return columns;
}

void set_box_column(BoxColumns& columns, int32_t slot, double x, double half_width) {
    columns.x[slot] = x;
    columns.half_width[slot] = half_width;
    columns.x_float[slot] = static_cast<float>(x);
    columns.reach_x_float[slot] = static_cast<float>(half_width) + FLOAT_MARGIN;
    const uint8_t beyond = beyond_float(x) || beyond_float(half_width) ? 1 : 0;
    columns.beyond_float_count += beyond - columns.beyond_float[slot];
    columns.beyond_float[slot] = beyond;
    set_bins(columns.bins_x, slot, x, half_width);
}

// A cleared slot holds NaN, which is in no bin.
void clear_box_column(BoxColumns& columns, int32_t slot) {
    set_box_column(columns, slot, std::numeric_limits<double>::quiet_NaN(), 0.0);
}

void strict_reach_x(const BoxColumns& columns, double x, double half_width, BoxMask& found) {
    if (binned_slots(columns.bins_x, x, half_width, found)) return;
    static const WordScan fast = float_reach_scan();
    const Query query{x, half_width};
    const WordScan scan = float_compares_hold(columns, query) ? fast : reach_x_exact;
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) found[word] = scan(columns, word, query);
}

}  // namespace vorlank
