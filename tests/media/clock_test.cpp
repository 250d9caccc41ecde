// The frame clock of the SDL backend: whole milliseconds of the monotonic clock, with no
// millisecond gained or lost at any point of a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <limits>

#include "platform/media/media.h"

namespace {

using namespace vorlank;

double monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// A clock that counts whole milliseconds from a start s reads floor(now - s): every
// reading t taken between the times a and b has a - t < s + 1 and b - t >= s, so the
// largest a - t and the smallest b - t are less than a millisecond apart. A count that
// reads one ahead or behind for part of a second spreads them over two. The samples
// cover more than a second, so every phase of the start's nanoseconds comes up.
TEST(FrameClock, CountsWholeMillisecondsThroughEveryPartOfASecond) {
    media::ticks();
    const double until = monotonic_ms() + 1100.0;
    double most_before = -std::numeric_limits<double>::infinity();
    double least_after = std::numeric_limits<double>::infinity();
    uint32_t previous = media::ticks();
    int64_t samples = 0;
    for (double before = monotonic_ms(); before < until; before = monotonic_ms()) {
        const uint32_t t = media::ticks();
        const double after = monotonic_ms();
        ASSERT_GE(t, previous) << "the clock went back";
        previous = t;
        most_before = std::max(most_before, before - t);
        least_after = std::min(least_after, after - t);
        ++samples;
    }
    EXPECT_GT(samples, 1000);
    EXPECT_LT(most_before - least_after, 1.0) << "readings spread over " << most_before - least_after << " ms";
}

}  // namespace
