// Hurt stun, death, the two clears and the automatic flight that carries the player into
// every stage and out of it.
#include "world/player/player_damage.h"

#include <cmath>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/random.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t SOUND_DEATH = 2;
constexpr int32_t SOUND_DEATH_LATE = 5;
constexpr int32_t SOUND_BONUS = 7;
constexpr int32_t SOUND_BURST = 8;
constexpr int32_t SOUND_CLEAR_JINGLE = 9;

constexpr int32_t DEATH_SPARKS = 16;
constexpr int32_t DEATH_SPARK_RING = 4;
constexpr int32_t DEATH_SPARK_SPEEDS = 160;
constexpr double DEATH_SPARK_SPEED_UNIT = 0.1;
constexpr double DEATH_JUMP_VY = -8;
constexpr double DEATH_GRAVITY = 0.24;
constexpr int32_t DEATH_SPIN_STEP = 16;
constexpr int32_t DEATH_LATE_SOUND_FRAME = 60;
constexpr int32_t DEATH_WIPE_FRAME = 210;

constexpr int32_t SPARKLES = 8;
constexpr int32_t SPARKLE_RADIUS = 200;
constexpr double SPARKLE_SCALE = 0.01;

constexpr int32_t CLEAR_BONUS = 10000;
constexpr int32_t WAVE_BONUS = 5000;
// A negative start makes the clear arm for 45 frames instead of the wave bonus's 15.
constexpr int32_t CLEAR_ARMING_START = -30;
constexpr double CLEAR_TARGET_AHEAD = 640;
constexpr int32_t CLEAR_JINGLE_FRAME = 30;
constexpr double EXIT_DISTANCE = 320;
constexpr double STAR_OFFSET = 320;
constexpr int32_t ARMING_FRAMES = 15;

constexpr double BURST_VX = -8;
constexpr double BURST_VY = -8;
constexpr double FLIGHT_DAMPING = 0.04;
constexpr double FLIGHT_SPEED_MAX = 8;
constexpr double HOMING_RATE = 0.2;
constexpr double HOMING_ARRIVAL = 32;
constexpr double SPRING_RATE = 0.02;
constexpr double HAND_OVER_VY = -2.4;

int32_t direction(int32_t facing) { return 2 * facing - 1; }

int32_t random_angle() { return random_int() % ANGLE_STEPS; }

void spawn_bonus_stars() {
    // They start at the four corners and close in on the player while arming.
    const double x = player.x;
    const double y = player.y;
    spawn_effect(EFFECT_BONUS_STAR, x - STAR_OFFSET, y - STAR_OFFSET, 0, 0, 0, 0);
    spawn_effect(EFFECT_BONUS_STAR, x + STAR_OFFSET, y - STAR_OFFSET, 0, 0, 0, 0);
    spawn_effect(EFFECT_BONUS_STAR, x - STAR_OFFSET, y + STAR_OFFSET, 0, 0, 0, 0);
    spawn_effect(EFFECT_BONUS_STAR, x + STAR_OFFSET, y + STAR_OFFSET, 0, 0, 0, 0);
}

void spawn_death_sparks() {
    for (int32_t i = 0; i < DEATH_SPARKS; ++i) {
        // Named draws: the order of the random numbers is part of the replay.
        const int32_t a = random_angle();
        const int32_t s = random_int() % DEATH_SPARK_SPEEDS;
        const int32_t g = random_angle();
        const int32_t t = random_int() % 2;
        spawn_effect(EFFECT_SPARK, player.x + cos_scaled(a, DEATH_SPARK_RING),
                     player.y + sin_scaled(a, DEATH_SPARK_RING), a, s * DEATH_SPARK_SPEED_UNIT, t, g);
    }
}

void damp(double& v) {
    v -= sign_of(v) * FLIGHT_DAMPING;
    if (std::fabs(v) < FLIGHT_DAMPING) v = 0;
}

void cap_flight_speed(double& v) {
    if (std::fabs(v) > FLIGHT_SPEED_MAX) v = sign_of(v) * FLIGHT_SPEED_MAX;
}

void hold_flight_pose() {
    player.action = ACTION_NONE;
    player.anim_counter = 0;
    player.airborne = 1;
    player.flapping = 1;
    player.facing = 1;
    player.vulnerable = 0;
    player.invulnerable_timer = 0;
    player.hurt_timer = 0;
}

void steer_flight(double tx, double ty) {
    const bool homing = wave_cleared == 0 && pan_flags == 0 && player.autopilot_spring_frames == 0;
    if (!homing) {
        // The next frame's move applies the pull.
        player.vx += (tx - player.x) * SPRING_RATE;
        player.vy += (ty - player.y) * SPRING_RATE;
        return;
    }
    player.x += (tx - player.x) * HOMING_RATE;
    player.y += (ty - player.y) * HOMING_RATE;
    if (std::fabs(tx - player.x) < HOMING_ARRIVAL && std::fabs(ty - player.y) < HOMING_ARRIVAL) {
        player.vx = 0;
        player.vy = HAND_OVER_VY;
        player.autopilot = AUTOPILOT_OFF;
        spawn_player_sparkles();
    }
}

}  // namespace

int32_t player_pan() { return pan_offset_of(player.x); }

void spawn_player_sparkles() {
    for (int32_t i = 0; i < SPARKLES; ++i) {
        const int32_t a = random_angle();
        spawn_effect(EFFECT_SPARKLE, player.x, player.y, cos_scaled(a, SPARKLE_RADIUS) * SPARKLE_SCALE,
                     sin_scaled(a, SPARKLE_RADIUS) * SPARKLE_SCALE, 0, 0);
    }
}

void update_hurt_timers() {
    if (player.invulnerable_timer > 0) player.invulnerable_timer -= 1;
    if (player.hurt_timer > 0) {
        player.flapping = 0;
        player.action = ACTION_NONE;
        player.hurt_timer -= 1;
        if (player.hurt_timer == 0) player.invulnerable_timer = INVULNERABLE_FRAMES;
    }
    if (player.hurt_timer > 0 || player.invulnerable_timer > 0) player.vulnerable = 0;
}

void start_death_if_out_of_hearts() {
    if (player.hearts != 0 || player.dead != 0) return;
    fade_out_music();
    request_sound(SOUND_DEATH, player_pan());
    spawn_death_sparks();
    player.vx = 0;
    player.vy = DEATH_JUMP_VY;
    player.dead = 1;
    // vulnerable keeps its value: a body that fell or was crushed while vulnerable can still
    // be knocked back once or pick up a heart on its way down, which ends nothing, and the
    // contact never takes hearts below 0.
}

void update_dead_frame() {
    player.vy += DEATH_GRAVITY;
    player.spin -= direction(player.facing) * DEATH_SPIN_STEP;
    if (player.spin < 0) player.spin += ANGLE_STEPS;
    if (player.spin >= ANGLE_STEPS) player.spin -= ANGLE_STEPS;
    player.death_timer += 1;
    if (player.death_timer == DEATH_LATE_SOUND_FRAME) request_sound(SOUND_DEATH_LATE, 0);
    if (player.death_timer >= DEATH_WIPE_FRAME) {
        wipe_closing = 1;
        if (wipe_width == WIPE_FULL) {
            scene = SCENE_TITLE;
            scene_enter = 1;
        }
    }
    player.sprite_frame = FRAME_HURT;
    // No collision and no view clamp: the body falls out of the standing camera's view.
    player.x += player.vx;
    player.y += player.vy;
}

void try_end_of_stage_clear() {
    if (player.autopilot != AUTOPILOT_OFF || goal_reached != 1 || live_enemy_count != 0 ||
        active_formation_count != 0) {
        return;
    }
    fade_out_music();
    player.stage_cleared = 1;
    // Also keeps the flight on the spring, and rules out a wave bonus this frame.
    wave_cleared = 1;
    player.autopilot = AUTOPILOT_ARMING;
    player.autopilot_timer = CLEAR_ARMING_START;
    player.autopilot_has_target = 1;
    player.autopilot_target_x = camera.x + CLEAR_TARGET_AHEAD;
    player.autopilot_target_y = camera.y;
    spawn_bonus_stars();
    request_sound(SOUND_BONUS, player_pan());
    add_score(CLEAR_BONUS);
}

void update_clear_timer() {
    if (player.stage_cleared <= 0) return;
    player.clear_timer += 1;
    if (player.clear_timer == CLEAR_JINGLE_FRAME) request_sound(SOUND_CLEAR_JINGLE, 0);
}

void test_stage_exit() {
    // Control keeps x within camera.x + 160, so only the flight can cross this line.
    if (goal_reached == 1 && player.x > camera.x + EXIT_DISTANCE) wipe_closing = 1;
}

void advance_stage_when_wiped() {
    if (wipe_closing == 1 && wipe_width == WIPE_FULL) {
        stage_index += 1;
        scene_enter = 1;
    }
}

void try_wave_bonus() {
    if (wave_cleared != 1 || player.autopilot != AUTOPILOT_OFF) return;
    player.autopilot = AUTOPILOT_ARMING;
    player.autopilot_timer = 0;
    player.autopilot_has_target = 0;
    spawn_bonus_stars();
    request_sound(SOUND_BONUS, player_pan());
    add_score(WAVE_BONUS);
}

void update_arming() {
    if (player.autopilot != AUTOPILOT_ARMING) return;
    player.autopilot_timer += 1;
    if (player.autopilot_timer < ARMING_FRAMES) return;
    spawn_player_sparkles();
    request_sound(SOUND_BURST, player_pan());
    player.autopilot = AUTOPILOT_FLYING;
    player.vx = BURST_VX;
    player.vy = BURST_VY;
}

void update_automatic_flight() {
    if (player.autopilot != AUTOPILOT_FLYING) return;
    hold_flight_pose();
    damp(player.vx);
    damp(player.vy);
    cap_flight_speed(player.vx);
    cap_flight_speed(player.vy);
    player.x += player.vx;
    player.y += player.vy;
    // Once a pan has started, its target stays the flight's target.
    if (pan_flags != 0) {
        player.autopilot_has_target = 1;
        player.autopilot_target_x = pan_x;
        player.autopilot_target_y = pan_y;
    }
    if (player.autopilot_spring_frames > 0) player.autopilot_spring_frames -= 1;
    const bool aimed = player.autopilot_has_target == 1;
    steer_flight(aimed ? player.autopilot_target_x : camera.x, aimed ? player.autopilot_target_y : camera.y);
}

}  // namespace vorlank
