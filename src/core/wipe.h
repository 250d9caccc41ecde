// The screen wipe: eight black bands that cover every change between screens.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t WIPE_STEP = 16;
constexpr int32_t WIPE_FULL = 320;

inline int32_t wipe_closing = 0;  // 1 while the bands grow; written by the scenes
inline int32_t wipe_width = 0;    // band length 0..320; 320 covers the screen

void update_wipe();
void draw_wipe();

}  // namespace vorlank
