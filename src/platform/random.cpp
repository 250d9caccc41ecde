// Linear congruential generator; the high bits are the good ones, so 15 of them are returned.
#include "platform/random.h"

#include "platform/platform_state.h"

namespace vorlank {

void seed_random(uint32_t seed) { random_state = seed; }

}  // namespace vorlank
