// The gameplay scene: the stage start, the time limit, the hit stop and one frame of play.
#pragma once
#include <cstdint>

#include "core/run_state.h"

namespace vorlank {

void start_stage();
// The fixed order of the world's updates, one frame (not called during a hit stop).
void update_world();
void update_gameplay_scene();

}  // namespace vorlank
