// Invariants of the game's tables that must hold after every frame, whatever the input.
#pragma once
#include <string>

#include "world/enemies/enemies.h"
#include "world/stage/formations.h"

namespace vorlank::soak {

// What the checks compare against: the tables as the previous frame left them.
struct Before {
    Enemy enemies[ENEMY_SLOTS];
    int32_t formation_types[FORMATION_SLOTS];
    int32_t world_frame;
    int32_t live_enemy_count;
    int32_t active_formation_count;
    long long score;  // -1 when no run was in play before this frame
};

void take_before(Before& before, bool in_run);

// Empty when every invariant holds, else a description of the first broken one.
// entered_stage: this frame started a stage, so the world was updated from empty tables.
// any_stage: the stage file may hold anything the loader accepts (formation types up to
// 127, which stay inert), not only the game's own stages (types 1 to 7).
std::string check_invariants(const Before& before, bool entered_stage, bool any_stage = false);

}  // namespace vorlank::soak
