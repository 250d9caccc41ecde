// Window, GL set-up and frame pacing.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t LOGICAL_WIDTH = 320;
constexpr int32_t LOGICAL_HEIGHT = 240;

inline uint32_t frame_phase = 0;  // 0, 1 or 2: which length the next frame slot has (pace_frame)
inline uint32_t frame_due = 0;    // start tick of the slot the next pace_frame waits out (pace_frame)
inline int32_t frame_skip = 0;    // 1: the coming frame is not drawn (pace_frame)

void init_platform(const char* caption, int32_t width, int32_t height, int32_t fullscreen,
                   int32_t hide_cursor);
int32_t poll_quit_events();
void pace_frame(int32_t frames);
void clear_screen();
void present_screen();

}  // namespace vorlank
