// Benchmark bodies shared by the headless and the OpenGL programs: each iteration puts
// one saved state back (not timed) and times one update or one drawn frame from it.
// The iterations go round every state the same number of times, and each state has
// been run once untimed before the first timed one (the first draw compiles shaders).
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "shell/snapshot.h"

namespace vorlank::bench {

using States = std::vector<GameSnapshot>;

// One world update from each state in turn.
void time_world_update(benchmark::State& state, const States* from);
// The same with the caches pushed out between the restore and the update: the world as
// the update finds it after a frame's drawing and the rest of the machine's work.
void time_world_update_cold(benchmark::State& state, const States* from);
// clear_screen, draw_world and present_screen from each state in turn.
void time_drawn_frame(benchmark::State& state, const States* from);

using TimedBody = void (*)(benchmark::State&, const States*);
// Each repetition runs every state `rounds` times (a fixed count, so that no state is
// left out and no first-run cost decides the count).
void register_timed(const char* name, TimedBody body, const States* from, int32_t rounds, int32_t repetitions);

}  // namespace vorlank::bench
