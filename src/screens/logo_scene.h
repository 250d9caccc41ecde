// The maker's logo shown after start-up and after every results or ranking screen.
#pragma once
#include <cstdint>

namespace vorlank {

inline int32_t logo_phase = 0;  // 0 white fade-in, 1 logo fade-in, 2 pause then fade to black
inline int32_t logo_level = 0;  // fade level of the current phase
inline int32_t logo_delay = 0;  // frames to wait before the phase advances

void update_logo_scene();

}  // namespace vorlank
