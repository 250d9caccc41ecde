// Window, GL set-up and frame pacing.
#pragma once
#include <cstdint>

#include "platform/platform_state.h"

namespace vorlank {

constexpr int32_t LOGICAL_WIDTH = 320;
constexpr int32_t LOGICAL_HEIGHT = 240;

void init_platform(const char* caption, int32_t width, int32_t height, int32_t fullscreen, int32_t hide_cursor);
// init_platform in two steps, for a start-up whose first frame needs only the window:
// open_window does all of it but the audio device and the joysticks, which
// open_audio_and_joysticks opens afterwards.
void open_window(const char* caption, int32_t width, int32_t height, int32_t fullscreen, int32_t hide_cursor);
void open_audio_and_joysticks();
int32_t poll_quit_events();
void pace_frame(int32_t frames);
// pace_frame's schedule for a loop that must not block, such as one the browser calls back
// (the main loop is a step function there): begin the wait after a frame, then ask whether
// it is over at tick now; once it is, end it before running the next frame. The check and
// the end take now as the caller reads the clock, with any slack already added; a
// restarted schedule starts at the media clock itself, so the slack never runs ahead.
void begin_frame_wait(int32_t frames);
bool frame_wait_over(uint32_t now);
void end_frame_wait(uint32_t now);

// A display's refresh seldom falls on the game's tick: a callback this much early still
// runs the frame, so a 60 Hz display does not drop one now and then.
constexpr uint32_t STEP_SLACK_MS = 3;
// A callback that comes late runs the frames it missed, this many at most; beyond that
// the backlog rule of the schedule drops them.
constexpr int32_t STEP_CATCH_UP_FRAMES = 4;
// The non-blocking loop's one call: runs frame() for each slot that is due now, one 60 Hz
// frame each, until frame() returns false (the game ended); returns how many ran.
int32_t run_due_frames(bool (*frame)());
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
