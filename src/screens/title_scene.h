// The title over a scrolling sky and the difficulty menu.
#pragma once
#include <cstdint>

#include "core/save.h"
#include "screens/screens_state.h"

namespace vorlank {

constexpr int32_t MENU_RANKING = -1;  // the cursor value of the ranking entry
constexpr int32_t TITLE_TIMER_WRAP = 19200;
// The names the results and ranking pages print, by difficulty.
inline constexpr const char* DIFFICULTY_NAMES[DIFFICULTIES] = {"EASY", "NORMAL", "HARD"};

void update_title_scene();

}  // namespace vorlank
