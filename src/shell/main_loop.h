// The desktop game's start-up and the pass of its main loop, apart from main so that a
// test build can run the very same start-up and loop one scripted frame at a time.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace vorlank {

// The game has always ended this way, whether by Escape or the close button.
constexpr int GAME_EXIT_STATUS = 1;

// Seeds the random generator, says what data is missing, opens the window and loads
// what the start-up question needs: the player's bindings and the font.
void open_game_window(uint32_t seed);
// Asks full screen or a window (full screen on Yes); the sound, the joysticks and the
// other pictures load once the question is on the screen.
void ask_and_finish_start_up();
// One pass of the main loop: the buttons, the current scene's frame, the wait for the
// next frame's slot, the quit check. The game waits with pace_frame; a test build that
// plays scripted frames as fast as they come gives its own wait.
void run_main_pass(void (*wait_for_slot)(int32_t frames) = pace_frame);

}  // namespace vorlank
