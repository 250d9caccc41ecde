// The world's mutable state in one record: the loaded stage and its objects, the camera
// and its script, formations, the player, attack boxes, enemies and effects. The names
// the code uses are references into it, so a snapshot, a reset and a test copy all of it
// at once.
#pragma once
#include <cstdint>

#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"

namespace vorlank {

// The tables first, then the doubles, then the 32-bit counters: in this order no member
// needs padding before it, which the snapshot's field lists rely on.
struct WorldState {
    StageData stage_data{};
    StageObject stage_objects[STAGE_OBJECT_SLOTS]{};
    Formation formations[FORMATION_SLOTS]{};
    Camera camera{};
    PlayerState player{};
    AttackBox attack_boxes[ATTACK_BOX_SLOTS]{};
    Enemy enemies[ENEMY_SLOTS]{};
    Effect effects[EFFECT_SLOTS]{};
    double auto_scroll_vx = 0, auto_scroll_vy = 0;
    double auto_scroll_x = 0, auto_scroll_y = 0;
    double pan_x = 0, pan_y = 0;
    int32_t script_cursor = 0;
    int32_t stage_object_cursor = 0;
    int32_t formation_cursor = 0;
    int32_t active_formation_count = 0;
    int32_t limit_left = -1, limit_right = -1, limit_top = -1, limit_bottom = -1;
    int32_t pending_left = -1, pending_right = -1, pending_top = -1, pending_bottom = -1;
    int32_t auto_scroll_flags = 0;
    int32_t auto_scroll_state = AUTO_SCROLL_WAIT;
    int32_t wave_cleared = 0;
    int32_t pan_flags = 0;
    int32_t goal_reached = 0;
    int32_t attack_box_cursor = 0;
    int32_t enemy_cursor = 0;
    int32_t live_enemy_count = 0;
    int32_t effect_cursor = 0;
};

inline WorldState world_state;

// The stage.
inline StageData& stage_data = world_state.stage_data;      // the loaded stage; replaced whole by load_stage
inline int32_t& script_cursor = world_state.script_cursor;  // next event to run; reset by load_stage
// Placed by the script, freed at stage start.
inline StageObject (&stage_objects)[STAGE_OBJECT_SLOTS] = world_state.stage_objects;
inline int32_t& stage_object_cursor = world_state.stage_object_cursor;  // slot the next spawn tries
// Placed by the script, freed at stage start.
inline Formation (&formations)[FORMATION_SLOTS] = world_state.formations;
inline int32_t& formation_cursor = world_state.formation_cursor;  // slot the next spawn tries
// Running formations counted by update_formations.
inline int32_t& active_formation_count = world_state.active_formation_count;

// The camera, moved by update_camera, and its script state, written by the stage script
// and by the camera.
inline Camera& camera = world_state.camera;
inline int32_t& limit_left = world_state.limit_left;
inline int32_t& limit_right = world_state.limit_right;
inline int32_t& limit_top = world_state.limit_top;
inline int32_t& limit_bottom = world_state.limit_bottom;
inline int32_t& pending_left = world_state.pending_left;
inline int32_t& pending_right = world_state.pending_right;
inline int32_t& pending_top = world_state.pending_top;
inline int32_t& pending_bottom = world_state.pending_bottom;
inline int32_t& auto_scroll_flags = world_state.auto_scroll_flags;
inline double& auto_scroll_vx = world_state.auto_scroll_vx;
inline double& auto_scroll_vy = world_state.auto_scroll_vy;
inline double& auto_scroll_x = world_state.auto_scroll_x;
inline double& auto_scroll_y = world_state.auto_scroll_y;
inline int32_t& auto_scroll_state = world_state.auto_scroll_state;
// A bonus formation finished within par, or the stage clear.
inline int32_t& wave_cleared = world_state.wave_cleared;
inline int32_t& pan_flags = world_state.pan_flags;
inline double& pan_x = world_state.pan_x;
inline double& pan_y = world_state.pan_y;
inline int32_t& goal_reached = world_state.goal_reached;  // the goal pan has arrived

// The player, updated by update_player and touched by the enemy update.
inline PlayerState& player = world_state.player;
// Spawned by the player, read by the enemy update.
inline AttackBox (&attack_boxes)[ATTACK_BOX_SLOTS] = world_state.attack_boxes;
inline int32_t& attack_box_cursor = world_state.attack_box_cursor;  // slot the next spawn overwrites

// Spawned by script, formations and enemies.
inline Enemy (&enemies)[ENEMY_SLOTS] = world_state.enemies;
inline int32_t& enemy_cursor = world_state.enemy_cursor;          // slot the next spawn tries
inline int32_t& live_enemy_count = world_state.live_enemy_count;  // counted by update_enemies

// Spawned by anyone, drawn oldest first.
inline Effect (&effects)[EFFECT_SLOTS] = world_state.effects;
inline int32_t& effect_cursor = world_state.effect_cursor;  // slot the next spawn tries; the drawing starts here

}  // namespace vorlank
