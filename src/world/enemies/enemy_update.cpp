// The per-frame enemy update: fade-in, knock-out flight, movement, touching the player,
// hits by attack boxes with their score and combo, removal and counting.
#include <cmath>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "platform/draw.h"
#include "platform/random.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t APPEAR_STEP = 6;
constexpr int32_t APPEAR_DONE = 255;
constexpr int32_t APPEAR_SPARKLE_LEVELS = 60;  // appear effects only early in the fade
constexpr int32_t APPEAR_EFFECT_BASE = 10;     // kind 10 + appear_mode
constexpr int32_t APPEAR_JITTER_RANGE = 160;
constexpr int32_t APPEAR_JITTER_CENTRE = 80;
constexpr double APPEAR_JITTER_SCALE = 0.1;

constexpr double KNOCKED_OUT_GRAVITY = 0.4;
constexpr int32_t KNOCKED_OUT_SPIN = 16;
constexpr double KNOCKED_OUT_REACH_X = 320.0;
constexpr double DESPAWN_REACH_X = 240.0;
constexpr double DESPAWN_REACH_Y = 240.0;

constexpr int32_t TOUCH_MARGIN_X = 8;
constexpr int32_t TOUCH_MARGIN_Y = 12;
constexpr int32_t TOUCH_HURT_FRAMES = 15;
constexpr double TOUCH_THROW_VY = -2.4;
constexpr double TOUCH_THROW_VX = 1.2;
constexpr int32_t SOUND_TOUCH = 1;

constexpr int32_t HIT_SCORE_STEP = 250;
constexpr int32_t SPECIAL_BONUS_STEP = 100;
constexpr int32_t ORDINARY_ATTACK_MAX = 4;  // kinds above are the special attacks
constexpr int32_t COMBO_SHOWN_FROM = 2;
constexpr double COMBO_RAISE = 12.0;
constexpr double COMBO_DIGIT_SPREAD = 8.0;
constexpr int32_t SOUND_HIT_LARGE = 13;
constexpr int32_t SOUND_HIT = 6;
constexpr int32_t HIT_SPARKS = 6;
constexpr int32_t SPARK_SPEED_RANGE = 160;
constexpr int32_t SPARK_SPEED_CENTRE = 79;
constexpr double SPARK_SPEED_SCALE = 0.1;
constexpr int32_t SPARK_OFFSET = 4;
constexpr int32_t HEART_DROP_KNOCKOUTS = 7;
constexpr int32_t KNOCKOUT_SPREAD = 40;
constexpr int32_t KNOCKOUT_SPREAD_CENTRE = 19;
constexpr double KNOCKOUT_SPREAD_SCALE = 0.1;
constexpr double KNOCKOUT_VX = 4.0;
constexpr double KNOCKOUT_VY = -6.0;

int32_t direction_of(int32_t facing) { return 2 * facing - 1; }

void update_fading_in(Enemy& enemy) {
    live_enemy_count += 1;  // whatever counts_as_enemy says
    enemy.appear_level += APPEAR_STEP;
    enemy.alpha = enemy.appear_level;
    if (enemy.appear_level >= APPEAR_DONE) {
        enemy.appear_mode = 0;
        enemy.alpha = APPEAR_DONE;
    }
    if (enemy.appear_level < APPEAR_SPARKLE_LEVELS && (enemy.appear_level / APPEAR_STEP) % 2 == 1) {
        int32_t dy = random_int() % APPEAR_JITTER_RANGE - APPEAR_JITTER_CENTRE;
        int32_t dx = random_int() % APPEAR_JITTER_RANGE - APPEAR_JITTER_CENTRE;
        spawn_effect(APPEAR_EFFECT_BASE + enemy.appear_mode, enemy.x + dx * APPEAR_JITTER_SCALE,
                     enemy.y + dy * APPEAR_JITTER_SCALE, 0.0, 0.0, 0, 0);
    }
}

void update_knocked_out(Enemy& enemy) {
    enemy.x += enemy.vx;
    enemy.y += enemy.vy;
    enemy.vy += KNOCKED_OUT_GRAVITY;
    enemy.spin += -direction_of(enemy.facing) * KNOCKED_OUT_SPIN;
    if (enemy.spin < 0) enemy.spin += ANGLE_STEPS;
    if (enemy.spin >= ANGLE_STEPS) enemy.spin -= ANGLE_STEPS;
    if (enemy.x < camera.x - KNOCKED_OUT_REACH_X || enemy.x > camera.x + KNOCKED_OUT_REACH_X ||
        enemy.y < camera.y - DESPAWN_REACH_Y || enemy.y > camera.y + DESPAWN_REACH_Y) {
        enemy.type = 0;
    }
}

void touch_player(const Enemy& enemy) {
    PlayerState& p = player;
    if (p.vulnerable != 1) return;
    if (std::fabs(p.x - enemy.x) > enemy.half_width + TOUCH_MARGIN_X) return;
    if (std::fabs(p.y - enemy.y) > enemy.half_height + TOUCH_MARGIN_Y) return;
    request_sound(SOUND_TOUCH, pan_offset_of(p.x));
    // Never below 0: after the last heart goes to a fall or the view's edge the player
    // stays vulnerable until its death starts, and that start looks for hearts at 0.
    if (p.hearts > 0) p.hearts -= 1;
    p.hurt_timer = TOUCH_HURT_FRAMES;
    // Cleared here so that no later slot touches in the same frame.
    p.vulnerable = 0;
    p.facing = enemy.x > p.x ? 1 : 0;
    p.vy = TOUCH_THROW_VY;
    p.vx = -direction_of(p.facing) * TOUCH_THROW_VX;
}

void show_combo(int32_t hits, double mx, double my) {
    if (hits < COMBO_SHOWN_FROM) return;
    if (hits < 10) {
        spawn_effect(EFFECT_DIGIT, mx, my - COMBO_RAISE, 0.0, 0.0, hits, 0);
        return;
    }
    spawn_effect(EFFECT_DIGIT, mx - COMBO_DIGIT_SPREAD, my - COMBO_RAISE, 0.0, 0.0, hits / 10, 0);
    spawn_effect(EFFECT_DIGIT, mx + COMBO_DIGIT_SPREAD, my - COMBO_RAISE, 0.0, 0.0, hits % 10, 0);
}

void score_hit(AttackBox& box, double mx, double my) {
    if (box.hits < ATTACK_HITS_MAX) box.hits += 1;
    add_score(HIT_SCORE_STEP * (box.hits + 1));
    if (box.kind > ORDINARY_ATTACK_MAX) add_score((box.kind - ORDINARY_ATTACK_MAX) * SPECIAL_BONUS_STEP);
    show_combo(box.hits, mx, my);
}

// A full effect table takes no sparks, but each still draws its numbers.
void spawn_hit_sparks(double mx, double my) {
    for (int32_t i = 0; i < HIT_SPARKS; ++i) {
        int32_t a = random_int() % ANGLE_STEPS;
        int32_t s = random_int() % SPARK_SPEED_RANGE - SPARK_SPEED_CENTRE;
        int32_t p = random_int() % ANGLE_STEPS;
        int32_t q = random_int() % 2;
        // The spark reads its direction from vx and its speed from vy.
        spawn_effect(EFFECT_SPARK, mx + cos_scaled(a, SPARK_OFFSET), my + sin_scaled(a, SPARK_OFFSET), a,
                     s * SPARK_SPEED_SCALE, q, p);
    }
}

double knockout_spread() { return (random_int() % KNOCKOUT_SPREAD - KNOCKOUT_SPREAD_CENTRE) * KNOCKOUT_SPREAD_SCALE; }

void knock_out(Enemy& enemy, const AttackBox& box) {
    if (box.kind <= ORDINARY_ATTACK_MAX) player.heart_drop_counter += 1;
    if (player.heart_drop_counter >= HEART_DROP_KNOCKOUTS) {
        player.heart_drop_counter = 0;
        spawn_enemy(ENEMY_HEART_PICKUP, enemy.x, enemy.y, 0.0, 0.0, 0, 0);
    }
    enemy.facing = 1 - box.facing;  // faces back toward the attacker
    enemy.vx = direction_of(box.facing) * (knockout_spread() + KNOCKOUT_VX);
    enemy.vy = knockout_spread() + KNOCKOUT_VY;
    enemy.state = 1;
}

void apply_hit(Enemy& enemy, AttackBox& box) {
    double mx = (box.x + enemy.x) * 0.5;
    double my = (box.y + enemy.y) * 0.5;
    if (enemy.counts_as_enemy != 0) score_hit(box, mx, my);
    request_sound(enemy.horizontal_despawn == 0 ? SOUND_HIT_LARGE : SOUND_HIT, pan_offset_of(mx));
    if (box.kind <= ORDINARY_ATTACK_MAX) player.gauge += 1;
    spawn_hit_sparks(mx, my);
    enemy.hit_from = box.facing + 1;
    enemy.hit_points -= 1;
    if (enemy.hit_points <= 0) knock_out(enemy, box);
    hit_stop = HIT_STOP_FRAMES;
}

// Both bounds inclusive, unlike move_box's.
bool box_overlaps(const AttackBox& box, const Enemy& enemy) {
    return std::fabs(box.x - enemy.x) <= enemy.half_width + box.half_width &&
           std::fabs(box.y - enemy.y) <= enemy.half_height + box.half_height;
}

// Every overlapping box hits, in slot order, also after an earlier box knocked the
// enemy out.
void apply_attack_boxes(Enemy& enemy) {
    for (AttackBox& box : attack_boxes) {
        if (box.kind > 0 && box_overlaps(box, enemy)) apply_hit(enemy, box);
    }
}

void update_active(Enemy& enemy) {
    int32_t airborne = 0;
    int32_t wall_hit = 0;
    double vy_before_move = 0.0;
    if (enemy.uses_stage_collision == 1) {
        vy_before_move = enemy.vy;
        int32_t result = move_box(enemy.x, enemy.y, enemy.vx, enemy.vy, enemy.half_width, enemy.half_height);
        airborne = (result & MOVE_AIRBORNE) != 0 ? 1 : 0;
        wall_hit = (result & (MOVE_WALL_LEFT | MOVE_WALL_RIGHT)) != 0 ? 1 : 0;
    } else {
        enemy.x += enemy.vx;
        enemy.y += enemy.vy;
    }
    touch_player(enemy);
    enemy.hit_from = 0;
    if (enemy.hittable == 1) apply_attack_boxes(enemy);
    if (enemy.state != 0) return;
    if (enemy.counts_as_enemy == 1) live_enemy_count += 1;
    run_enemy_behaviour(enemy, airborne, wall_hit, vy_before_move);
}

// Applies to every visited slot, in every phase, even one removed during the visit.
void age_and_despawn(Enemy& enemy) {
    enemy.age += 1;
    if (enemy.horizontal_despawn == 1 &&
        (enemy.x < camera.x - DESPAWN_REACH_X || enemy.x > camera.x + DESPAWN_REACH_X)) {
        enemy.type = 0;
    }
    if (enemy.y < camera.y - DESPAWN_REACH_Y || enemy.y > camera.y + DESPAWN_REACH_Y) enemy.type = 0;
}

}  // namespace

void update_enemies() {
    live_enemy_count = 0;
    // Slot order decides between enemies: the first toucher hurts, and a shared attack
    // box meets its enemies in this order, which sets the combo each one sees.
    for (Enemy& enemy : enemies) {
        if (enemy.type <= 0) continue;
        if (enemy.appear_mode != 0) {
            update_fading_in(enemy);
        } else if (enemy.state == 1) {
            update_knocked_out(enemy);
        } else {
            update_active(enemy);
        }
        age_and_despawn(enemy);
    }
}

}  // namespace vorlank
