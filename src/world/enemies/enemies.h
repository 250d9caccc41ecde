// Enemies: the table, spawning, the per-frame update and the type behaviours.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t ENEMY_SLOTS = 256;
constexpr int32_t ENEMY_COUNTERS = 16;

constexpr int32_t ENEMY_WALKER = 1;
constexpr int32_t ENEMY_HOMING_FLYER = 2;
constexpr int32_t ENEMY_GUNNER = 3;
constexpr int32_t ENEMY_BRUTE_A = 4;
constexpr int32_t ENEMY_SHOT = 5;
constexpr int32_t ENEMY_LEAPING_BRUTE = 6;
constexpr int32_t ENEMY_BRUTE_B = 7;
constexpr int32_t ENEMY_HOPPER = 8;
constexpr int32_t ENEMY_WAVE_FLYER = 9;
constexpr int32_t ENEMY_HEART_PICKUP = 10;
constexpr int32_t ENEMY_TYPES = 10;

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
inline constexpr int32_t UNTOUCHABLE = -10000;

inline constexpr EnemyTypeRow ENEMY_TYPE_ROWS[ENEMY_TYPES] = {
    {0, 0, 24, 24, 8, 12, 1, 1, 1, 1},                      // 1 walker
    {0, 24, 32, 32, 12, 16, 1, 0, 1, 1},                    // 2 homing flyer
    {64, 0, 32, 48, 12, 24, 1, 1, 1, 1},                    // 3 gunner
    {0, 56, 48, 48, 16, 24, 5, 1, 1, 0},                    // 4 brute A
    {160, 0, 16, 16, 8, 4, 1, 1, 0, 1},                     // 5 shot
    {0, 104, 48, 48, 16, 24, 5, 1, 1, 0},                   // 6 leaping brute
    {0, 200, 48, 48, 16, 24, 5, 1, 1, 0},                   // 7 brute B
    {96, 48, 24, 24, 8, 12, 1, 1, 1, 1},                    // 8 hopper
    {96, 72, 32, 32, 12, 16, 1, 0, 1, 1},                   // 9 wave flyer
    {144, 64, 8, 8, UNTOUCHABLE, UNTOUCHABLE, 1, 0, 0, 1},  // 10 heart pickup
};

struct Enemy {
    int32_t type;  // 1..10 live, 0 free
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

inline Enemy enemies[ENEMY_SLOTS];    // spawned by script, formations and enemies
inline int32_t enemy_cursor = 0;      // slot the next spawn tries
inline int32_t live_enemy_count = 0;  // counted by update_enemies

void clear_enemies();
void spawn_enemy(int32_t type, double x, double y, double vx, double vy, int32_t facing, int32_t appear_mode);
void update_enemies();
// One frame of the type's behaviour for an active enemy (the last step of its update).
void run_enemy_behaviour(Enemy& enemy, int32_t airborne, int32_t wall_hit, double vy_before_move);

}  // namespace vorlank
