/*
 * Puts the game's state records back to freshly constructed values and runs the player's part of a
 * frame on its own. The plain reset is the base of the one that places the camera, and a player
 * frame starts by emptying the sound requests, so the requests a test reads afterwards were made
 * in that frame.
 */
#include "support/test_support.h"

#include <algorithm>
#include <iterator>

#include "core/core_state.h"
#include "platform/data_file.h"
#include "platform/draw.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "screens/screens_state.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank::test {

void reset_game_state(unsigned seed) {
    media::headless::reset();
    forget_data_problems();
    forget_stage_problems();
    forget_save_file();
    // Assigning a whole new record, not field by field, means a member added to it later is reset
    // here too.
    platform_state = PlatformState{};
    platform_resources = PlatformResources{};
    build_trig_tables();
    seed_random(seed);
    core_state = CoreState{};
    world_state = WorldState{};
    screens_state = ScreensState{};
}

void reset_with_camera_at_start(unsigned seed) {
    reset_game_state(seed);
    camera.x = 160;
    camera.y = 160;
    camera.view_x = 160;
}

int32_t count_effects(int32_t kind) {
    return static_cast<int32_t>(
        std::count_if(std::begin(effects), std::end(effects), [kind](const Effect& e) { return e.kind == kind; }));
}

void clear_sound_requests() {
    for (SoundRequest& request : sound_requests) request = SoundRequest{};
}

void run_player_frame() {
    clear_sound_requests();
    update_player();
    update_attack_boxes();
}

}  // namespace vorlank::test
