// The screens' mutable state in one record, so a snapshot, a reset and a test copy all
// of it at once; the names the code uses are references into it.
#pragma once
#include <cstdint>

namespace vorlank {

struct ScreensState {
    int32_t logo_phase = 0;
    int32_t logo_level = 0;
    int32_t logo_delay = 0;
    int32_t highest_unlocked = 1;
    int32_t title_timer = 0;
    int32_t menu_open = 0;
    int32_t menu_slide = 0;
    int32_t results_slide = 0;
    int32_t results_flash = 0;
    int32_t new_rank = -1;
};

inline ScreensState screens_state;

inline int32_t& logo_phase = screens_state.logo_phase;  // 0 white fade-in, 1 logo fade-in, 2 pause then fade to black
inline int32_t& logo_level = screens_state.logo_level;  // fade level of the current phase
inline int32_t& logo_delay = screens_state.logo_delay;  // frames to wait before the phase advances

inline int32_t& highest_unlocked = screens_state.highest_unlocked;  // 1, or 2 once HARD is offered
inline int32_t& title_timer = screens_state.title_timer;            // backdrop frame counter 0..19199
inline int32_t& menu_open = screens_state.menu_open;                // 1 while the panel is up or rising
inline int32_t& menu_slide = screens_state.menu_slide;              // 0..60, how far the menu has risen

inline int32_t& results_slide = screens_state.results_slide;  // x offset of the page, 640 down to 0
inline int32_t& results_flash = screens_state.results_flash;  // opacity of the white flash, 255 down to 0
inline int32_t& new_rank = screens_state.new_rank;            // row the run's score took, -1 if none

}  // namespace vorlank
