// The player character: control, movement, attacks, damage, death, clear and autopilot.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t PLAYER_BUTTONS = 8;
constexpr int32_t BUTTON_HOLD_MAX = 6000;
constexpr int32_t HEARTS_MAX = 3;
constexpr int32_t GAUGE_MAX = 9;
constexpr int32_t PLAYER_HALF_WIDTH = 8;
constexpr int32_t PLAYER_HALF_HEIGHT = 12;

constexpr int32_t ACTION_NONE = 0;
constexpr int32_t ACTION_SLASH = 1;
constexpr int32_t ACTION_AIR_SLASH = 2;
constexpr int32_t ACTION_DIVE = 3;
constexpr int32_t ACTION_SPECIAL = 4;

constexpr int32_t AUTOPILOT_OFF = 0;
constexpr int32_t AUTOPILOT_ARMING = 1;
constexpr int32_t AUTOPILOT_FLYING = 2;

struct PlayerState {
    int32_t button_hold[PLAYER_BUTTONS];
    double x;
    double y;
    double vx;
    double vy;
    int32_t sprite_frame;
    int32_t anim_counter;
    int32_t facing;
    int32_t airborne;
    int32_t flapping;
    int32_t action;
    int32_t action_timer;
    int32_t autopilot;
    int32_t autopilot_timer;
    int32_t autopilot_has_target;
    int32_t autopilot_spring_frames;
    double autopilot_target_x;
    double autopilot_target_y;
    int32_t hearts;
    int32_t gauge;
    int32_t hurt_timer;
    int32_t invulnerable_timer;
    int32_t vulnerable;
    int32_t dead;
    int32_t stage_cleared;
    int32_t death_timer;
    int32_t clear_timer;
    int32_t spin;
    int32_t heart_drop_counter;
};

struct PlayerFrame {
    int32_t u, v, w, h;
};

// Sprite frames in the player sheet, one row per pose.
inline constexpr PlayerFrame PLAYER_FRAMES[17] = {
    {0, 0, 48, 24},     // 0 standing
    {48, 0, 48, 24},    // 1 walking, first pose
    {96, 0, 48, 24},    // 2 walking, second pose
    {144, 0, 48, 24},   // 3 in the air, rising
    {0, 24, 48, 24},    // 4 in the air, falling
    {48, 24, 48, 24},   // 5 flapping (held pose); automatic flight
    {96, 24, 48, 24},   // 6 flapping, first frames after a flap
    {144, 24, 48, 24},  // 7 hurt; dead
    {0, 48, 96, 48},    // 8 slash 0..3
    {96, 48, 96, 48},   // 9 slash 4..5
    {0, 96, 96, 48},    // 10 slash 6..8
    {96, 96, 96, 48},   // 11 slash 9 and later
    {0, 144, 96, 48},   // 12 air slash 0..3
    {96, 144, 96, 48},  // 13 air slash 4..5
    {0, 192, 96, 48},   // 14 air slash 6 and later
    {96, 192, 96, 48},  // 15 dive
    {0, 240, 96, 24},   // 16 special attack
};

// The stage-start values of every field that the stage reset writes.
void reset_player_for_stage();
void update_player();

}  // namespace vorlank
