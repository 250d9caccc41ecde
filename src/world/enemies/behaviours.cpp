// The ten enemy behaviours: one frame of each type's rule for an active enemy, run
// after its move, its touch test and the attack boxes.
#include <cmath>

#include "core/scene.h"
#include "platform/draw.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr double GRAVITY = 0.24;
constexpr double LANDING_DUST_SPEED = 1.2;  // slower arrivals are just standing
constexpr double DUST_VX = 0.8;
constexpr double DUST_VY = -0.05;
constexpr double STEP_DUST_VX = 1.2;
constexpr double JUMP_VY = -6.0;

constexpr double WALK_SPEED = 0.4;
constexpr int32_t WALK_ANIM_PERIOD = 16;
constexpr int32_t WALK_ANIM_SPLIT = 7;
constexpr int32_t WALK_STEP_COUNT = 7;

constexpr double HOMING_ACCEL_X = 0.04;
constexpr double HOMING_ACCEL_Y = 0.12;
constexpr double HOMING_MAX_SPEED = 2.0;
constexpr int32_t FLYER_ANIM_PERIOD = 24;
constexpr int32_t FLYER_ANIM_SPLIT = 12;

constexpr int32_t GUNNER_CYCLE = 180;
constexpr int32_t GUNNER_WALK_END = 90;
constexpr int32_t GUNNER_FIRE_AT = 150;
constexpr double GUNNER_WALK_SPEED = 0.2;
constexpr double GUNNER_BRAKE = 0.01;
constexpr int32_t GUNNER_ANIM_PERIOD = 20;
constexpr int32_t GUNNER_ANIM_SPLIT = 10;
constexpr int32_t GUNNER_FLICKER_FRAMES = 4;
constexpr int32_t GUNNER_FIRE_FRAME = 2;

constexpr double SHOT_ACCEL = 0.02;
constexpr double SHOT_MAX_SPEED = 2.0;

constexpr int32_t BRUTE_STUN_FRAMES = 15;
constexpr int32_t BRUTE_SHIELDED_ABOVE = 5;  // not hittable while the stun is above this
constexpr double BRUTE_KNOCKBACK = 2.0;
constexpr double BRUTE_BRAKE = 0.02;
constexpr double BRUTE_ACCEL = 0.02;
constexpr double BRUTE_MAX_SPEED = 4.0;
constexpr int32_t BRUTE_ANIM_PERIOD = 12;
constexpr int32_t BRUTE_ANIM_SPLIT = 5;
constexpr int32_t BRUTE_STEP_COUNT = 5;

constexpr int32_t WAVE_PHASE_STEP = 4;
constexpr int32_t WAVE_AMPLITUDE = 20;
constexpr double WAVE_SCALE = 0.1;
constexpr double WAVE_SPEED = 1.2;

constexpr double PICKUP_REACH_X = 12.0;
constexpr double PICKUP_REACH_Y = 16.0;
constexpr int32_t SOUND_PICKUP = 3;

constexpr int32_t ANIM_COUNTER = 0;
constexpr int32_t STUN_COUNTER = 1;
constexpr int32_t WAVE_PHASE = 1;

int32_t direction(const Enemy& e) { return 2 * e.facing - 1; }

void face_player(Enemy& e) { e.facing = player.x > e.x ? 1 : 0; }

void turn_at_walls(Enemy& e, int32_t wall_hit) {
    if (wall_hit) e.facing = 1 - e.facing;
}

void fall(Enemy& e) { e.vy += GRAVITY; }

void animate(Enemy& e, int32_t period, int32_t split) {
    e.counters[ANIM_COUNTER] += 1;
    if (e.counters[ANIM_COUNTER] >= period) e.counters[ANIM_COUNTER] = 0;
    e.frame = e.counters[ANIM_COUNTER] < split ? 0 : 1;
}

void slow_down(double& v, double f) {
    v -= sign_of(v) * f;
    if (std::fabs(v) < f) v = 0.0;
}

void cap(double& v, double c) {
    if (std::fabs(v) > c) v = sign_of(v) * c;
}

// Only a fast arrival raises dust: standing leaves vy at 0.8 plus gravity, below 1.2.
void landing_dust(const Enemy& e, int32_t airborne, double vy_before_move, double ox, double oy) {
    if (airborne || vy_before_move < LANDING_DUST_SPEED) return;
    spawn_effect(EFFECT_DUST, e.x - ox, e.y + oy, -DUST_VX, DUST_VY, 1, 0);
    spawn_effect(EFFECT_DUST, e.x + ox, e.y + oy, DUST_VX, DUST_VY, 0, 0);
}

void step_dust(const Enemy& e, double ox, double oy) {
    int32_t d = direction(e);
    spawn_effect(EFFECT_DUST, e.x - d * ox, e.y + oy, -d * STEP_DUST_VX, DUST_VY, 1 - e.facing, 0);
}

void walk_on(Enemy& e, int32_t airborne, int32_t wall_hit) {
    turn_at_walls(e, wall_hit);
    e.vx = direction(e) * WALK_SPEED;
    fall(e);
    animate(e, WALK_ANIM_PERIOD, WALK_ANIM_SPLIT);
    if (e.counters[ANIM_COUNTER] == WALK_STEP_COUNT && !airborne) step_dust(e, 8, 8);
}

void run_walker(Enemy& e, int32_t airborne, int32_t wall_hit, double vy_before_move) {
    landing_dust(e, airborne, vy_before_move, 4, 8);
    walk_on(e, airborne, wall_hit);
}

// The jump comes before gravity, so the hopper leaves the ground at -5.76.
void run_hopper(Enemy& e, int32_t airborne, int32_t wall_hit, double vy_before_move) {
    landing_dust(e, airborne, vy_before_move, 4, 8);
    if (!airborne) e.vy = JUMP_VY;
    walk_on(e, airborne, wall_hit);
}

void run_homing_flyer(Enemy& e) {
    face_player(e);
    e.vx += sign_of(player.x - e.x) * HOMING_ACCEL_X;
    e.vy += sign_of(player.y - e.y) * HOMING_ACCEL_Y;
    cap(e.vx, HOMING_MAX_SPEED);
    cap(e.vy, HOMING_MAX_SPEED);
    animate(e, FLYER_ANIM_PERIOD, FLYER_ANIM_SPLIT);
}

// The gunner's cycle is a function of its age alone: walk, brake, then fire once.
void run_gunner(Enemy& e, int32_t airborne, int32_t wall_hit, double vy_before_move) {
    int32_t p = e.age % GUNNER_CYCLE;
    landing_dust(e, airborne, vy_before_move, 6, 20);
    fall(e);
    if (p <= GUNNER_WALK_END) {
        turn_at_walls(e, wall_hit);
        e.vx = direction(e) * GUNNER_WALK_SPEED;
        animate(e, GUNNER_ANIM_PERIOD, GUNNER_ANIM_SPLIT);
        return;
    }
    slow_down(e.vx, GUNNER_BRAKE);
    if (p == GUNNER_FIRE_AT) spawn_enemy(ENEMY_SHOT, e.x, e.y, 0.0, 0.0, e.facing, 0);
    e.frame = p < GUNNER_FIRE_AT ? (e.age / GUNNER_FLICKER_FRAMES) % 2 : GUNNER_FIRE_FRAME;
}

// A wall stops the shot, and it keeps pressing into it until it is removed or hit.
void run_shot(Enemy& e) {
    e.vx += direction(e) * SHOT_ACCEL;
    cap(e.vx, SHOT_MAX_SPEED);
}

// A limit is in force when it is 0 or more; a side without one holds nothing.
void hold_inside_limits(Enemy& e) {
    if (limit_left >= 0 && e.x < limit_left) e.x = limit_left;
    if (limit_right >= 0 && e.x > limit_right) e.x = limit_right;
}

void run_brute(Enemy& e, int32_t airborne, double vy_before_move) {
    int32_t& stun = e.counters[STUN_COUNTER];
    if (e.hit_from != 0) {
        e.facing = 2 - e.hit_from;  // toward the attacker, then pushed away from it
        e.vx = -direction(e) * BRUTE_KNOCKBACK;
        stun = BRUTE_STUN_FRAMES;
    }
    hold_inside_limits(e);
    landing_dust(e, airborne, vy_before_move, 8, 20);
    e.hittable = stun > BRUTE_SHIELDED_ABOVE ? 0 : 1;
    fall(e);
    if (stun > 0) {
        stun -= 1;
        if (!airborne) slow_down(e.vx, BRUTE_BRAKE);
        return;
    }
    // Gravity came first, so the leaping brute leaves the ground at a full -6.0.
    if (e.type == ENEMY_LEAPING_BRUTE && !airborne) e.vy = JUMP_VY;
    face_player(e);
    e.vx += direction(e) * BRUTE_ACCEL;
    cap(e.vx, BRUTE_MAX_SPEED);
    animate(e, BRUTE_ANIM_PERIOD, BRUTE_ANIM_SPLIT);
    if (e.counters[ANIM_COUNTER] == BRUTE_STEP_COUNT && !airborne) step_dust(e, 16, 20);
}

void run_wave_flyer(Enemy& e) {
    int32_t& phase = e.counters[WAVE_PHASE];
    phase += WAVE_PHASE_STEP;
    if (phase >= ANGLE_STEPS) phase -= ANGLE_STEPS;
    e.vx = direction(e) * WAVE_SPEED;
    e.vy = sin_scaled(phase, WAVE_AMPLITUDE) * WAVE_SCALE;
    animate(e, FLYER_ANIM_PERIOD, FLYER_ANIM_SPLIT);
}

// hearts is not capped here; update_player keeps it at HEARTS_MAX.
void run_heart_pickup(Enemy& e) {
    if (player.vulnerable != 1) return;
    if (std::fabs(player.x - e.x) >= PICKUP_REACH_X) return;
    if (std::fabs(player.y - e.y) >= PICKUP_REACH_Y) return;
    request_sound(SOUND_PICKUP, pan_offset_of(player.x));
    player.hearts += 1;
    e.type = 0;
}

}  // namespace

void run_enemy_behaviour(Enemy& enemy, int32_t airborne, int32_t wall_hit, double vy_before_move) {
    switch (enemy.type) {
        case ENEMY_WALKER: run_walker(enemy, airborne, wall_hit, vy_before_move); break;
        case ENEMY_HOMING_FLYER: run_homing_flyer(enemy); break;
        case ENEMY_GUNNER: run_gunner(enemy, airborne, wall_hit, vy_before_move); break;
        case ENEMY_BRUTE_A:
        case ENEMY_LEAPING_BRUTE:
        case ENEMY_BRUTE_B: run_brute(enemy, airborne, vy_before_move); break;
        case ENEMY_SHOT: run_shot(enemy); break;
        case ENEMY_HOPPER: run_hopper(enemy, airborne, wall_hit, vy_before_move); break;
        case ENEMY_WAVE_FLYER: run_wave_flyer(enemy); break;
        case ENEMY_HEART_PICKUP: run_heart_pickup(enemy); break;
        default: break;  // no behaviour for types outside the table
    }
}

}  // namespace vorlank
