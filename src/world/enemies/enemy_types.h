// The enemy types: one row per type with everything the game and the tools know of it.
// A new type is a number here, its row, and its behaviour (behaviours.cpp); the spawn,
// the stage text, the checker, the play-test bots, the preview and the soak read the row.
#pragma once
#include <cstdint>
#include <string_view>

namespace vorlank {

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

// Types are numbered without gaps; 0 marks a free slot.
constexpr int32_t ENEMY_TYPE_FIRST = ENEMY_WALKER;
constexpr int32_t ENEMY_TYPE_LAST = ENEMY_HEART_PICKUP;
constexpr int32_t ENEMY_TYPES = ENEMY_TYPE_LAST - ENEMY_TYPE_FIRST + 1;

// How big a type looks to a player: the play-test bot saves its special for large ones.
constexpr int32_t ENEMY_SMALL = 0;
constexpr int32_t ENEMY_LARGE = 1;

// The heart pickup's negative body can never overlap anything, so it neither hurts nor
// is hit; it has a touch rule of its own.
inline constexpr int32_t UNTOUCHABLE = -10000;

struct EnemyTypeRow {
    const char* name;   // in stage sources and the tools' reports
    const char* piece;  // its frames in the enemy sheet's table (assets/art/sheets.txt)
    int32_t sprite_u, sprite_v, sprite_w, sprite_h;
    int32_t frames;  // side by side in the sheet; the behaviour steps through all of them
    // Initial values that differ by type; everything else starts from the shared defaults.
    int32_t half_width, half_height;
    int32_t hit_points;
    int32_t uses_stage_collision;
    int32_t counts_as_enemy;
    int32_t horizontal_despawn;
    int32_t size;          // ENEMY_SMALL or ENEMY_LARGE
    int32_t pickup;        // 1: collected by touching it, not fought
    uint32_t preview_rgb;  // its mark in the stage preview, 0xRRGGBB

    // Touching the player and being hit by attack boxes both need a body that can overlap.
    constexpr bool can_touch() const { return half_width > 0 && half_height > 0; }
};

// In the order of the type numbers.
inline constexpr EnemyTypeRow ENEMY_TYPE_ROWS[ENEMY_TYPES] = {
    // name, sheet piece, sprite u v w h, frames, body, hit points, stage collision,
    // counts as enemy, horizontal despawn, size, pickup, preview colour
    {"walker", "walker", 0, 0, 24, 24, 2, 8, 12, 1, 1, 1, 1, ENEMY_SMALL, 0, 0xE65000},
    {"homing-flyer", "homing_flyer", 0, 24, 32, 32, 2, 12, 16, 1, 0, 1, 1, ENEMY_SMALL, 0, 0xC800C8},
    {"gunner", "gunner", 64, 0, 32, 48, 3, 12, 24, 1, 1, 1, 1, ENEMY_SMALL, 0, 0x785000},
    {"brute-a", "brute_a", 0, 56, 48, 48, 2, 16, 24, 5, 1, 1, 0, ENEMY_LARGE, 0, 0xB40000},
    {"shot", "shot", 160, 0, 16, 16, 1, 8, 4, 1, 1, 0, 1, ENEMY_SMALL, 0, 0xFFFF00},
    {"leaping-brute", "leaping_brute", 0, 104, 48, 48, 2, 16, 24, 5, 1, 1, 0, ENEMY_LARGE, 0, 0x8C0000},
    {"brute-b", "brute_b", 0, 200, 48, 48, 2, 16, 24, 5, 1, 1, 0, ENEMY_LARGE, 0, 0x5A0028},
    {"hopper", "hopper", 96, 48, 24, 24, 2, 8, 12, 1, 1, 1, 1, ENEMY_SMALL, 0, 0x00A0A0},
    {"wave-flyer", "wave_flyer", 96, 72, 32, 32, 2, 12, 16, 1, 0, 1, 1, ENEMY_SMALL, 0, 0x005AFF},
    {"heart", "heart_pickup", 144, 64, 8, 8, 1, UNTOUCHABLE, UNTOUCHABLE, 1, 0, 0, 1, ENEMY_SMALL, 1, 0xFF78B4},
};

// A type numbered but given no row would spawn with no name and an empty body.
static_assert(ENEMY_TYPE_ROWS[ENEMY_TYPES - 1].name != nullptr, "every enemy type needs its row");

constexpr bool enemy_type_known(int32_t type) { return type >= ENEMY_TYPE_FIRST && type <= ENEMY_TYPE_LAST; }

// Only for a known type.
constexpr const EnemyTypeRow& enemy_type_row(int32_t type) { return ENEMY_TYPE_ROWS[type - ENEMY_TYPE_FIRST]; }

// The type of that name, or 0.
constexpr int32_t enemy_type_named(std::string_view name) {
    for (int32_t type = ENEMY_TYPE_FIRST; type <= ENEMY_TYPE_LAST; ++type)
        if (name == enemy_type_row(type).name) return type;
    return 0;
}

}  // namespace vorlank
