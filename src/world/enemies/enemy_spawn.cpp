// The enemy table: clearing it at stage start and filling one slot per spawn.
#include "world/enemies/enemies.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t APPEAR_MODE_MASK = 3;
constexpr int32_t OPAQUE = 255;

void apply_type_row(Enemy& enemy, const EnemyTypeRow& row) {
    enemy.sprite_u = row.sprite_u;
    enemy.sprite_v = row.sprite_v;
    enemy.sprite_w = row.sprite_w;
    enemy.sprite_h = row.sprite_h;
    enemy.half_width = row.half_width;
    enemy.half_height = row.half_height;
    enemy.hit_points = row.hit_points;
    enemy.uses_stage_collision = row.uses_stage_collision;
    enemy.counts_as_enemy = row.counts_as_enemy;
    enemy.horizontal_despawn = row.horizontal_despawn;
}

void advance_enemy_cursor() { enemy_cursor = (enemy_cursor + 1) % ENEMY_SLOTS; }

}  // namespace

void clear_enemies() {
    for (Enemy& enemy : enemies) enemy.type = 0;
    enemy_cursor = 0;
}

void spawn_enemy(int32_t type, double x, double y, double vx, double vy, int32_t facing, int32_t appear_mode) {
    Enemy& enemy = enemies[enemy_cursor];
    // A type without a row would leave a slot that is never updated or removed, so such
    // spawns are dropped; the cursor moves on as for any dropped spawn.
    if (enemy.type == 0 && enemy_type_known(type)) {
        enemy.type = type;
        enemy.x = x;
        enemy.y = y;
        enemy.vx = vx;
        enemy.vy = vy;
        enemy.facing = facing;
        enemy.appear_mode = appear_mode & APPEAR_MODE_MASK;
        enemy.age = 0;
        enemy.frame = 0;
        enemy.spin = 0;
        enemy.state = 0;
        enemy.hit_from = 0;
        enemy.appear_level = 0;
        for (int32_t& counter : enemy.counters) counter = 0;
        for (double& value : enemy.work_values) value = 0.0;
        enemy.hittable = 1;
        // An appearing enemy fades in from its appear level, which starts invisible.
        enemy.alpha = enemy.appear_mode != 0 ? enemy.appear_level : OPAQUE;
        apply_type_row(enemy, enemy_type_row(type));
    }
    advance_enemy_cursor();
}

}  // namespace vorlank
