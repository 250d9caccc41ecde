// A copy of every mutable global of the game, so a run can be put back exactly where it
// was (replay search) or two runs can be compared bit for bit (determinism checks).
// Loaded resources (textures, sounds, the music stream) and the angle tables, which
// never change after start-up, are not part of it.
#pragma once
#include <cstdint>

#include "core/save.h"
#include "core/scene.h"
#include "platform/input.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"

namespace vorlank {

struct GameSnapshot {
    // platform
    uint32_t random_state;
    uint32_t frame_phase;
    uint32_t frame_due;
    int32_t frame_skip;
    VirtualButton buttons[BUTTON_COUNT];
    // The media clock when the snapshot was taken. restore_snapshot leaves the clock
    // alone (the seam cannot set it); a headless caller that wants the pacing to go on
    // exactly puts it back with media::headless::set_ticks(clock_ticks).
    uint32_t clock_ticks;
    // shell
    int32_t scene;
    int32_t scene_enter;
    int32_t quit_requested;
    int32_t music_loaded;
    SoundRequest sound_requests[SOUND_REQUEST_SLOTS];
    SaveData save_data;
    // screens
    int32_t wipe_closing, wipe_width;
    int32_t logo_phase, logo_level, logo_delay;
    int32_t highest_unlocked, title_timer, menu_open, menu_slide;
    int32_t results_slide, results_flash, new_rank;
    // stage
    int32_t difficulty, stage_index, stage_number, score;
    int32_t time_left, hit_stop, world_frame;
    StageData stage_data;
    int32_t script_cursor;
    StageObject stage_objects[STAGE_OBJECT_SLOTS];
    int32_t stage_object_cursor;
    Formation formations[FORMATION_SLOTS];
    int32_t formation_cursor, active_formation_count;
    Camera camera;
    int32_t limit_left, limit_right, limit_top, limit_bottom;
    int32_t pending_left, pending_right, pending_top, pending_bottom;
    int32_t auto_scroll_flags;
    double auto_scroll_vx, auto_scroll_vy, auto_scroll_x, auto_scroll_y;
    int32_t auto_scroll_state;
    int32_t wave_cleared;
    int32_t pan_flags;
    double pan_x, pan_y;
    int32_t goal_reached;
    // player
    PlayerState player;
    AttackBox attack_boxes[ATTACK_BOX_SLOTS];
    int32_t attack_box_cursor;
    // enemies and effects
    Enemy enemies[ENEMY_SLOTS];
    int32_t enemy_cursor, live_enemy_count;
    Effect effects[EFFECT_SLOTS];
    int32_t effect_cursor;
};

void save_snapshot(GameSnapshot& snapshot);
void restore_snapshot(const GameSnapshot& snapshot);
// The name of the first global whose bytes differ between the two snapshots, or
// nullptr when they hold the same state bit for bit (the clock is not compared).
const char* snapshot_difference(const GameSnapshot& a, const GameSnapshot& b);

}  // namespace vorlank
