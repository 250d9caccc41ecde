// Window, GL set-up and frame pacing.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t LOGICAL_WIDTH = 320;
constexpr int32_t LOGICAL_HEIGHT = 240;

inline uint32_t frame_phase = 0;  // 0, 1 or 2: which length the next frame slot has (pace_frame)
inline uint32_t frame_due = 0;    // start tick of the slot the next pace_frame waits out (pace_frame)
inline int32_t frame_skip = 0;    // 1: the coming frame is not drawn (pace_frame)
inline int32_t fullscreen_on = 0;  // 1 while the game fills the screen (init_platform, set_fullscreen)

void init_platform(const char* caption, int32_t width, int32_t height, int32_t fullscreen,
                   int32_t hide_cursor);
int32_t poll_quit_events();
void pace_frame(int32_t frames);
void clear_screen();
void present_screen();

// Switches between full screen and the window at any moment; the textures stay loaded.
void set_fullscreen(int32_t on);
void show_mouse_cursor(int32_t show);
// The media layer's millisecond clock.
uint32_t current_tick();

enum class WindowEventKind { none, key_down, mouse_down, mouse_up, quit, other };
struct WindowEvent {
    WindowEventKind kind;
    int32_t key;     // key_down: SDL 1.2 key code
    int32_t x, y;    // mouse events: the position in the logical 320 x 240 space
    int32_t button;  // mouse events: 1 is the left button
};
// Takes the next event from the queue (kind none when it is empty). Alt+Enter and F11
// switch full screen here and are not handed on.
WindowEvent next_window_event();

}  // namespace vorlank
