// Worlds for the benchmarks: the full load the frame budget is sized for, and moments
// of a real stage. Backend-agnostic, so the headless and the OpenGL benchmarks measure
// the very same states.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/snapshot.h"

namespace vorlank::bench {

// 60 Hz: the frame budget every figure is a ratio to.
constexpr double FRAME_BUDGET_NS = 1e9 / 60.0;

// Opens the window (or the headless stand-in) and loads every texture and sound, as
// the game does at start-up. Run from the build directory, where data/ is.
void start_game();

// Every table filled: 256 active enemies that collide with 256 stage objects, 256 live
// attack boxes, 1024 live effects and 16 running formations, around the camera.
// boxes_among_enemies of the attack boxes (a divisor of 256) fly among the enemies and
// hit them; the rest fly above, tested against every enemy but hitting none.
void build_full_load(uint32_t seed, int32_t boxes_among_enemies);

// Plays the EASY run's clearing replays (assets/replays/stg_00..02, each from its own
// seed, as the runner does) and keeps a snapshot every 4 s of play. Prints how each
// replay ended, so that a replay gone out of step with the game shows.
std::vector<GameSnapshot> typical_moments();

// The same replays, each from the start of its stage: every frame's buttons go to the
// hold counters, then run_frame(frame index in the replay) runs the frame (with
// run_scene_frame). Prints how each replay ended.
void play_easy_run(const std::function<void(size_t)>& run_frame);

}  // namespace vorlank::bench
