// Playing a script through the whole game on the headless backend: the real start-up,
// the real input path (the default keys are pressed on the fake keyboard) and the
// main loop's pass, with the fake clock standing in for the 60 Hz wait.
#pragma once
#include <cstdint>

#include "script.h"

namespace vorlank::runner {

// The start-up of the game with the script's seed and options: the platform, the
// save file and resources from the working directory, then the script's start point.
void begin_run(const Script& script);
// One pass of the main loop with these buttons held (bit b: virtual button b).
void play_frame(uint8_t held);
// Plays every frame of the script after begin_run; returns the frames played.
uint64_t play_script(const Script& script);

}  // namespace vorlank::runner
