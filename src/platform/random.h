// The game's one pseudo-random generator: integers 0 to 32767, the same sequence on
// every platform for the same seed, so whole runs replay bit for bit.
#pragma once
#include <cstdint>

#include "platform/platform_state.h"

namespace vorlank {

constexpr int32_t RANDOM_MAX = 32767;

constexpr uint32_t RANDOM_MULTIPLIER = 1103515245u;
constexpr uint32_t RANDOM_INCREMENT = 12345u;

void seed_random(uint32_t seed);

// Inline: a hit alone draws 24 numbers, and a crowd takes hundreds of hits a frame.
inline int32_t random_int() {
    random_state = random_state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return static_cast<int32_t>((random_state >> 16) & 0x7fffu);  // the high bits are the good ones
}

}  // namespace vorlank
