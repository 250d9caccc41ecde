// The enemy table: clearing it at stage start and filling one slot per spawn.
#include "world/enemies/enemies.h"

namespace vorlank {

namespace {

// Initial values that differ by type; everything else starts from the shared defaults.
struct EnemyTypeRow {
    int32_t sprite_u, sprite_v, sprite_w, sprite_h;
    int32_t half_width, half_height;
    int32_t hit_points;
    int32_t uses_stage_collision;
    int32_t counts_as_enemy;
    int32_t horizontal_despawn;
};

// The heart pickup's negative body can never overlap anything, so it neither hurts nor
// is hit; it has a touch rule of its own.
constexpr int32_t UNTOUCHABLE = -10000;

constexpr EnemyTypeRow ENEMY_TYPE_ROWS[ENEMY_TYPES] = {
    {0, 0, 24, 24, 8, 12, 1, 1, 1, 1},                       // 1 walker
    {0, 24, 32, 32, 12, 16, 1, 0, 1, 1},                     // 2 homing flyer
    {64, 0, 32, 48, 12, 24, 1, 1, 1, 1},                     // 3 gunner
    {0, 56, 48, 48, 16, 24, 5, 1, 1, 0},                     // 4 brute A
    {160, 0, 16, 16, 8, 4, 1, 1, 0, 1},                      // 5 shot
    {0, 104, 48, 48, 16, 24, 5, 1, 1, 0},                    // 6 leaping brute
    {0, 200, 48, 48, 16, 24, 5, 1, 1, 0},                    // 7 brute B
    {96, 48, 24, 24, 8, 12, 1, 1, 1, 1},                     // 8 hopper
    {96, 72, 32, 32, 12, 16, 1, 0, 1, 1},                    // 9 wave flyer
    {144, 64, 8, 8, UNTOUCHABLE, UNTOUCHABLE, 1, 0, 0, 1},   // 10 heart pickup
};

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

void spawn_enemy(int32_t type, double x, double y, double vx, double vy, int32_t facing,
                 int32_t appear_mode) {
    Enemy& enemy = enemies[enemy_cursor];
    // A type without a row would leave a slot that is never updated or removed, so such
    // spawns are dropped; the cursor moves on as for any dropped spawn.
    if (enemy.type == 0 && type >= 1 && type <= ENEMY_TYPES) {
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
        apply_type_row(enemy, ENEMY_TYPE_ROWS[type - 1]);
    }
    advance_enemy_cursor();
}

}  // namespace vorlank
