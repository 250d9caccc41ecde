// The screen wipe: eight black bands that cover every change between screens.
#pragma once
#include <cstdint>

#include "core/core_state.h"

namespace vorlank {

constexpr int32_t WIPE_STEP = 16;
constexpr int32_t WIPE_FULL = 320;

void update_wipe();
void draw_wipe();

}  // namespace vorlank
