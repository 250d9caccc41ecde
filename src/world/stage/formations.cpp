// Formations: timed enemy spawns from the stage's formation tables, waiting for the
// camera and, for waves, for the field to be clear.
#include "world/stage/formations.h"

#include "platform/draw.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t FORMATION_TYPE_DIGITS = 10;  // type / 10 != 0 marks an inert formation
constexpr int32_t APPEAR_PLAIN = 1;
constexpr int32_t APPEAR_LEADER = 2;
constexpr int32_t APPEAR_FOLLOWER = 3;

bool has_table(int32_t t) { return t >= 0 && t < FORMATION_TABLES; }

// Types 8 and 9 would run but have no table to read; larger types stay inert anyway. A
// negative type (the script's parameter is a signed byte) is written like any other:
// it never runs, and holds its slot for the rest of the stage.
bool lacks_table(int32_t type) { return type >= FORMATION_TABLES && type < FORMATION_TYPE_DIGITS; }

int32_t entry_facing(int32_t flags, double px) {
    switch (flags & ENTRY_FACING_MASK) {
        case ENTRY_FACE_RIGHT: return 1;
        case ENTRY_FACE_PLAYER: return (sign_of(player.x - px) + 1) / 2;
        default: return 0;  // left, and the unused rule 3
    }
}

int32_t entry_appear_mode(int32_t flags) {
    if (flags & ENTRY_LEADER) return APPEAR_LEADER;
    if (flags & ENTRY_FOLLOWER) return APPEAR_FOLLOWER;
    return APPEAR_PLAIN;
}

// Decides whether the entry spawns and updates the group state the followers wait on.
bool entry_may_spawn(Formation& formation, int32_t flags) {
    bool ok = true;
    if ((flags & ENTRY_FOLLOWER) && formation.group_open == 0) ok = false;
    if (flags & ENTRY_LEADER) {
        if (live_enemy_count > 0) {
            ok = false;
        } else {
            formation.group_open = 1;
        }
    } else if (!(flags & ENTRY_FOLLOWER)) {
        formation.group_open = 0;
    }
    return ok;
}

void take_entry(Formation& formation, const FormationEntry& entry) {
    double px = formation.x + FORMATION_CELL * entry.cell_x;
    double py = formation.y + FORMATION_CELL * entry.cell_y;
    int32_t facing = entry_facing(entry.flags, px);
    if (entry_may_spawn(formation, entry.flags)) {
        spawn_enemy(entry.enemy_type, px, py, 0.0, 0.0, facing, entry_appear_mode(entry.flags));
        // Counted even when the enemy table drops the spawn.
        formation.spawned += 1;
    }
    formation.cursor += 1;
    formation.timer = 0;
}

void run_triggered_formation(Formation& formation, int32_t t) {
    formation.timer += 1;
    int32_t entry_count = stage_data.formation_entry_counts[t];
    int32_t quota = stage_data.formation_quotas[t];
    if (formation.spawned >= quota && live_enemy_count == 0) {
        formation.type = 0;
        if (formation.cursor <= stage_data.formation_pars[t] && formation.bonus_eligible == 1) {
            wave_cleared = 1;
        }
    }
    // The entry table holds 64 entries whatever the file's count says.
    while (formation.cursor < entry_count && formation.cursor < FORMATION_ENTRIES && formation.spawned < quota &&
           stage_data.formation_entries[t][formation.cursor].delay <= formation.timer) {
        take_entry(formation, stage_data.formation_entries[t][formation.cursor]);
    }
    if (formation.cursor >= entry_count || formation.cursor >= FORMATION_ENTRIES) {
        formation.type = 0;
    }
}

}  // namespace

void clear_formations() {
    for (Formation& formation : formations) formation.type = 0;
    formation_cursor = 0;
}

void spawn_formation(int32_t type, double x, double y) {
    Formation& formation = formations[formation_cursor];
    if (formation.type == 0 && !lacks_table(type)) {
        formation.type = type;
        formation.x = x;
        formation.y = y;
        formation.timer = 0;
        formation.cursor = 0;
        formation.spawned = 0;
        formation.triggered = 0;
        formation.group_open = 0;
        formation.bonus_eligible = 1;
    }
    formation_cursor = (formation_cursor + 1) % FORMATION_SLOTS;
}

void update_formations() {
    active_formation_count = 0;
    for (Formation& formation : formations) {
        if (formation.type <= 0) continue;
        active_formation_count += 1;
        int32_t t = formation.type % FORMATION_TYPE_DIGITS;
        // Types of 10 and more stay inert but keep counting, holding back the stage clear.
        if (formation.type / FORMATION_TYPE_DIGITS != 0 || !has_table(t)) continue;
        if (formation.triggered == 0) {
            if (formation.x < camera.x) formation.triggered = 1;
            continue;
        }
        run_triggered_formation(formation, t);
    }
}

}  // namespace vorlank
