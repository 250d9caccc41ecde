// The stage script: events placed along x, each run once as the view reaches it.
#pragma once
#include <cstdint>

#include "world/world_state.h"

namespace vorlank {

constexpr int32_t SCRIPT_LOOKAHEAD = 256;
constexpr double AUTO_SCROLL_SPEED_STEP = 0.2;

int32_t digit_dx(int32_t digit);
int32_t digit_dy(int32_t digit);
void run_stage_script();

}  // namespace vorlank
