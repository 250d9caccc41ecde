// A copy of the game's whole mutable state, each layer's record by value, so a run can be
// put back exactly where it was (replay search) or two runs can be compared bit for bit
// (determinism checks). The platform's resources (textures, sounds, the music stream,
// the angle tables) never change after start-up and are not part of it.
#pragma once
#include <cstdint>

#include "core/core_state.h"
#include "platform/platform_state.h"
#include "screens/screens_state.h"
#include "world/world_state.h"

namespace vorlank {

struct GameSnapshot {
    PlatformState platform;
    CoreState core;
    WorldState world;
    ScreensState screens;
    // The media clock when the snapshot was taken. restore_snapshot leaves the clock
    // alone (the seam cannot set it); a headless caller that wants the pacing to go on
    // exactly puts it back with media::headless::set_ticks(clock_ticks).
    uint32_t clock_ticks = 0;
};

void save_snapshot(GameSnapshot& snapshot);
void restore_snapshot(const GameSnapshot& snapshot);
// The first member whose bytes differ between the two snapshots, as "world_state.enemies",
// or nullptr when they hold the same state bit for bit (the clock is not compared).
const char* snapshot_difference(const GameSnapshot& a, const GameSnapshot& b);

}  // namespace vorlank
