#include "support/test_support.h"

#include <algorithm>
#include <iterator>

#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/audio.h"
#include "platform/data_file.h"
#include "platform/draw.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "platform/window.h"
#include "screens/logo_scene.h"
#include "screens/results_scene.h"
#include "screens/title_scene.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/script.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"

namespace vorlank::test {

void reset_game_state(unsigned seed) {
    media::headless::reset();
    forget_data_problems();
    seed_random(seed);
    frame_phase = 0;
    frame_due = 0;
    frame_length = 0;
    frame_count = 0;
    frame_skip = 0;
    fullscreen_on = 0;
    for (VirtualButton& button : buttons) button = VirtualButton{-1, {-1, -1, -1, -1}};
    for (SoundSlot& slot : sound_slots) slot = SoundSlot{};
    music_stream = nullptr;
    for (TextureSlot& slot : textures) slot = TextureSlot{};
    build_trig_tables();
    scene = 0;
    scene_enter = 0;
    quit_requested = 0;
    music_loaded = 0;
    for (SoundRequest& request : sound_requests) request = SoundRequest{};
    save_data = SaveData{};
    wipe_closing = 0;
    wipe_width = 0;
    logo_phase = logo_level = logo_delay = 0;
    highest_unlocked = 1;
    title_timer = menu_open = menu_slide = 0;
    results_slide = results_flash = 0;
    new_rank = -1;
    stage_data = StageData{};
    difficulty = stage_index = stage_number = score = 0;
    time_left = hit_stop = world_frame = 0;
    script_cursor = 0;
    for (StageObject& object : stage_objects) object = StageObject{};
    stage_object_cursor = 0;
    refresh_stage_object_boxes();
    for (Formation& formation : formations) formation = Formation{};
    formation_cursor = 0;
    active_formation_count = 0;
    camera = Camera{};
    limit_left = limit_right = limit_top = limit_bottom = -1;
    pending_left = pending_right = pending_top = pending_bottom = -1;
    auto_scroll_flags = 0;
    auto_scroll_vx = auto_scroll_vy = auto_scroll_x = auto_scroll_y = 0;
    auto_scroll_state = AUTO_SCROLL_WAIT;
    wave_cleared = 0;
    pan_flags = 0;
    pan_x = pan_y = 0;
    goal_reached = 0;
    player = PlayerState{};
    for (AttackBox& box : attack_boxes) box = AttackBox{};
    attack_box_cursor = 0;
    for (Enemy& enemy : enemies) enemy = Enemy{};
    enemy_cursor = 0;
    live_enemy_count = 0;
    for (Effect& effect : effects) effect = Effect{};
    effect_cursor = 0;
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
