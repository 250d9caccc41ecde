// The title over a scrolling sky and the difficulty menu.
#pragma once
#include <cstdint>

#include "core/save.h"

namespace vorlank {

constexpr int32_t MENU_RANKING = -1;  // the cursor value of the ranking entry
constexpr int32_t TITLE_TIMER_WRAP = 19200;
// The names the results and ranking pages print, by difficulty.
inline constexpr const char* DIFFICULTY_NAMES[DIFFICULTIES] = {"EASY", "NORMAL", "HARD"};

inline int32_t highest_unlocked = 1;  // 1, or 2 once HARD is offered
inline int32_t title_timer = 0;       // backdrop frame counter 0..19199
inline int32_t menu_open = 0;         // 1 while the panel is up or rising
inline int32_t menu_slide = 0;        // 0..60, how far the menu has risen

void update_title_scene();

}  // namespace vorlank
