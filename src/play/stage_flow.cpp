// The run and the gameplay scene: which stage comes next, the stage reset, the time
// limit, the hit stop and the fixed order of the world's updates.
#include "play/stage_flow.h"

#include <cstdint>
#include <cstdio>

#include "core/core_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "play/world_draw.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/script.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t TIME_WARNING_SECONDS = 10;

void start_stage_music() {
    char path[32];
    std::snprintf(path, sizeof path, "data/bgm%d.ogg", stage_data.music_number);
    start_music(path);
}

// A stage file may hold any int32 as its limit: in frames it stops at the int32 maximum,
// and a negative limit times out on the first frame as 0 does.
int32_t time_limit_frames(int32_t seconds) {
    const int64_t frames = static_cast<int64_t>(seconds) * FRAMES_PER_SECOND;
    return frames < 0 ? 0 : frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
}

// One tick at each of the last ten whole seconds, and one at 0. The tick belongs to the
// countdown: once a clear has stopped the clock on a whole second it must not sound
// again on every frame until the stage ends.
void count_down_time() {
    if (player.stage_cleared == 0) {
        --time_left;
        if (time_left / FRAMES_PER_SECOND <= TIME_WARNING_SECONDS && time_left % FRAMES_PER_SECOND == 0) {
            request_sound(SOUND_TIME_WARNING, 0);
        }
    }
    // Running out of time is a death: the player update turns 0 hearts into one.
    if (time_left <= 0) {
        player.hearts = 0;
        time_left = 0;
    }
}

}  // namespace

void start_stage() {
    stage_number = stage_number_for(difficulty, stage_index);
    if (stage_number >= STAGE_NONE) return;
    load_stage(stage_number);  // a missing file still plays, with whatever stage_data holds
    goal_reached = 0;
    time_left = time_limit_frames(stage_data.time_limit);
    wipe_width = WIPE_FULL;
    wipe_closing = 0;
    reset_player_for_stage();
    clear_enemies();
    clear_formations();
    clear_stage_objects();
    clear_effects();
    clear_attack_boxes();
    reset_camera();
    hit_stop = 0;
    world_frame = 0;
    // A button still held from the menu must not count as a new press.
    for (int32_t& hold : player.button_hold) hold = -1;
    start_stage_music();
}

// The enemies see the player and the attack boxes as the previous frame left them;
// the script sees this frame's camera.
void update_world() {
    ++world_frame;
    if (world_frame >= WORLD_FRAME_WRAP) world_frame -= WORLD_FRAME_WRAP;
    advance_camera_script();
    if (player.dead == 0) update_camera();  // after death the view stays put
    update_effects();
    update_enemies();
    update_formations();
    update_player();
    update_attack_boxes();
    run_stage_script();
}

void update_gameplay_scene() {
    if (scene_enter == 1) {
        scene_enter = 0;
        start_stage();
        if (stage_number >= STAGE_NONE) {
            scene = SCENE_RESULTS;
            scene_enter = 1;
            return;
        }
    }
    update_wipe();
    count_down_time();
    if (hit_stop == 0) {
        update_world();
    } else {
        --hit_stop;
    }
    if (frame_skip == 1) return;
    clear_screen();
    draw_world();
    present_screen();
}

}  // namespace vorlank
