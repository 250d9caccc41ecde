// What a scripted run does to the game that does not depend on the backend: where it
// starts, and the state it ends in as the runners print it.
#pragma once
#include <cstdint>

#include "script.h"

namespace vorlank::runner {

// After the start-up: the script's difficulty, and its start point entered.
void enter_start_point(const Script& script);
const char* scene_name(int32_t id);
// One "name value" line each: the scene, the run and the player (format in README.md).
void print_final_state(uint64_t frames, const char* ended_by);

}  // namespace vorlank::runner
