// The game's one pseudo-random generator: integers 0 to 32767, the same sequence on
// every platform for the same seed, so whole runs replay bit for bit.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t RANDOM_MAX = 32767;

inline uint32_t random_state = 1;  // written by seed_random and random_int

void seed_random(uint32_t seed);
int32_t random_int();

}  // namespace vorlank
