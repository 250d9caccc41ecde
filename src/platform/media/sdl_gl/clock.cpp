// The desktop's clock: milliseconds from the monotonic clock, and waits.
#include <SDL.h>

#include <ctime>

#include "platform/media/media.h"

namespace vorlank::media {

// Milliseconds since the first call, from the monotonic clock. SDL's own count (2.26,
// under sdl12-compat) subtracts the start's nanoseconds from the current ones and
// truncates toward zero, so for part of every second it reads one millisecond ahead:
// one frame a second then started a millisecond off the 16/17/17 rhythm. Whole
// nanoseconds are subtracted first here, and a restart of SDL's video subsystem (the
// first switch to full screen) leaves this clock alone.
uint32_t ticks() {
    static const timespec start = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t elapsed_ns = (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1000000000 +
                               (static_cast<int64_t>(now.tv_nsec) - start.tv_nsec);
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed_ns / 1000000));
}

void delay(uint32_t ms) { SDL_Delay(ms); }

void nap() {
    constexpr long NAP_NS = 100000;  // 100 us
    const timespec nap_time{0, NAP_NS};
    nanosleep(&nap_time, nullptr);
}

}  // namespace vorlank::media
