// The replay maker's player: simple per-frame rules under a handful of behaviours
// (advance, jump along, hold, hover, retreat ...), one behaviour per chunk of frames.
#pragma once
#include <cstdint>

namespace vorlank::replay {

constexpr int32_t BEHAVIOURS = 9;

// The buttons to hold this frame (bit b: virtual button b) under a behaviour, given the
// buttons of the previous frame (attacks and jumps need a release between presses).
uint8_t bot_buttons(int32_t behaviour, uint8_t previous);

}  // namespace vorlank::replay
