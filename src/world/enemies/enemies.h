// Enemies: the table, spawning, the per-frame update and the type behaviours.
#pragma once
#include <cstdint>

#include "world/enemies/enemy_types.h"

namespace vorlank {

constexpr int32_t ENEMY_SLOTS = 256;
constexpr int32_t ENEMY_COUNTERS = 16;

struct Enemy {
    int32_t type;  // ENEMY_TYPE_FIRST..ENEMY_TYPE_LAST live, 0 free
    int32_t age;
    double x;
    double y;
    double vx;
    double vy;
    int32_t facing;
    int32_t frame;
    int32_t half_width;
    int32_t half_height;
    int32_t sprite_u;
    int32_t sprite_v;
    int32_t sprite_w;
    int32_t sprite_h;
    int32_t spin;
    int32_t counters[ENEMY_COUNTERS];
    double work_values[ENEMY_COUNTERS];
    int32_t alpha;
    int32_t state;  // 0 active, 1 knocked out
    int32_t uses_stage_collision;
    int32_t hit_from;
    int32_t hit_points;
    int32_t appear_mode;
    int32_t appear_level;
    int32_t counts_as_enemy;
    int32_t hittable;
    int32_t horizontal_despawn;
};

void clear_enemies();
void spawn_enemy(int32_t type, double x, double y, double vx, double vy, int32_t facing, int32_t appear_mode);
void update_enemies();
// One frame of the type's behaviour for an active enemy (the last step of its update).
void run_enemy_behaviour(Enemy& enemy, int32_t airborne, int32_t wall_hit, double vy_before_move);

}  // namespace vorlank
