// The game's one pseudo-random generator: integers 0 to 32767, the same sequence on
// every platform for the same seed, so whole runs replay bit for bit.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t RANDOM_MAX = 32767;

inline uint32_t random_state = 1;  // written by seed_random and random_int

constexpr uint32_t RANDOM_MULTIPLIER = 1103515245u;
constexpr uint32_t RANDOM_INCREMENT = 12345u;

void seed_random(uint32_t seed);

// Inline: hot code draws many numbers a frame (a crowd's hits draw dozens each).
inline int32_t random_int() {
    random_state = random_state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    return static_cast<int32_t>((random_state >> 16) & 0x7fffu);  // the high bits are the good ones
}

// The generator's state after `draws` calls of random_int, as one multiply and add:
// for code that would draw numbers only to throw them away.
struct RandomJump {
    uint32_t multiplier;
    uint32_t increment;
};

constexpr RandomJump random_jump(uint32_t draws) {
    RandomJump jump{1u, 0u};
    for (uint32_t i = 0; i < draws; ++i) {
        jump.multiplier *= RANDOM_MULTIPLIER;
        jump.increment = jump.increment * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
    }
    return jump;
}

inline void skip_random(RandomJump jump) { random_state = random_state * jump.multiplier + jump.increment; }

}  // namespace vorlank
