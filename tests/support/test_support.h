// Shared helpers of the headless tests.
#pragma once
#include <cstdint>

namespace vorlank::test {

// Puts every global table and flag of the game back to its program-start value and
// seeds the random generator, so each test starts from the same state.
void reset_game_state(unsigned seed = 1);

// reset_game_state, then the camera where a stage starts it (centre 160, 160) with the
// drawing origin to match, so sound pans and view edges have a known reference.
void reset_with_camera_at_start(unsigned seed = 1);
// Live effects of one kind.
int32_t count_effects(int32_t kind);
// Empties the sound requests, as the dispatcher does before every scene frame.
void clear_sound_requests();
// The player and the attack boxes in their world order, with this frame's sounds only;
// the enemy update would run between two of these frames.
void run_player_frame();

}  // namespace vorlank::test
