// The steps of update_player that deal with hurt, death, the stage clear, the wave
// bonus and the automatic flight; update_player calls them in this order.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t INVULNERABLE_FRAMES = 60;
constexpr int32_t FRAME_HURT = 7;  // row of PLAYER_FRAMES shown while hurt and when dead

// camera.view_x minus the player's x, truncated: the pan offset of the player's sounds.
int32_t player_pan();

// Eight sparkles in random directions around the player.
void spawn_player_sparkles();

// Step 6.1 of the control: counts down the stun and the invulnerability after it.
void update_hurt_timers();

// The death starts in the frame that finds no heart left.
void start_death_if_out_of_hearts();
// Falling and spinning off screen, then back to the title behind the wipe.
void update_dead_frame();

void try_end_of_stage_clear();
void update_clear_timer();
void test_stage_exit();
void advance_stage_when_wiped();
void try_wave_bonus();
void update_arming();
void update_automatic_flight();

}  // namespace vorlank
