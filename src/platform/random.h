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

// The jump of `first` followed by `second`.
constexpr RandomJump then_jump(RandomJump first, RandomJump second) {
    return {first.multiplier * second.multiplier, first.increment * second.multiplier + second.increment};
}

// By squaring: a handful of multiplies for any count.
constexpr RandomJump random_jump(uint32_t draws) {
    RandomJump jump{1u, 0u};
    RandomJump step{RANDOM_MULTIPLIER, RANDOM_INCREMENT};
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1u) != 0) jump = then_jump(jump, step);
        step = then_jump(step, step);
    }
    return jump;
}

inline void skip_random(RandomJump jump) { random_state = random_state * jump.multiplier + jump.increment; }

}  // namespace vorlank
