// Benchmark bodies shared by the headless and the OpenGL programs: each iteration puts
// one saved state back (not timed) and times one update or one drawn frame from it.
#pragma once
#include <benchmark/benchmark.h>

#include <vector>

#include "shell/snapshot.h"

namespace vorlank::bench {

using States = std::vector<GameSnapshot>;

// One world update from each state in turn.
void time_world_update(benchmark::State& state, const States* from);
// clear_screen, draw_world and present_screen from each state in turn.
void time_drawn_frame(benchmark::State& state, const States* from);

using TimedBody = void (*)(benchmark::State&, const States*);
void register_timed(const char* name, TimedBody body, const States* from);

}  // namespace vorlank::bench
