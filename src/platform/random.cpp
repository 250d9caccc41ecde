// Linear congruential generator; the high bits are the good ones, so 15 of them are returned.
#include "platform/random.h"

namespace vorlank {

void seed_random(uint32_t seed) { random_state = seed; }

int32_t random_int() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<int32_t>((random_state >> 16) & 0x7fffu);
}

}  // namespace vorlank
