// The soak's checks: every cursor in its table, every type and kind in its range, the
// counts the updates keep equal to what the slots say, and a score that only grows.
#include "invariants.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/wipe.h"
#include "world/effects/effects.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/script.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank::soak {
namespace {

// Both limits are inclusive: the checks compare with > and not >=.
constexpr int32_t PLAYER_FRAME_LAST = 16;
constexpr int32_t OBJECT_TYPE_MAX = 127;

// The value goes in brackets because the soak cuts a message at " (" to get its kind, and reports
// each kind once however the value varies.
std::string broken(const char* what, long long value) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (value %lld)", what, value);
    return text;
}

// False for NaN as well as for either infinity, in either coordinate.
bool finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// The enemy update counts fading enemies, and active ones that count as enemies and were
// not knocked out by this frame's hits; spawns during the update (shots, hearts) never
// count. A slot whose enemy is gone or replaced after the frame may or may not have been
// counted, so the count must lie between what is certain and that plus the unsure slots.
std::string check_enemy_count(const Before& before, bool entered_stage) {
    if (entered_stage) return {};  // counted over the emptied table; checked below by range
    // The two bounds are rebuilt from the slots as they were before the frame, compared with what
    // they hold now.
    int32_t certain = 0, unsure = 0;
    for (int32_t i = 0; i < ENEMY_SLOTS; ++i) {
        const Enemy& was = before.enemies[i];
        const Enemy& now = enemies[i];
        if (was.type <= 0) continue;
        // This comes before the state tests, so a slot that was fading in or out counts as certain
        // whatever became of it since.
        if (was.appear_mode != 0) {
            ++certain;
            continue;
        }
        if (was.state != 0 || was.counts_as_enemy != 1) continue;
        // An age exactly one higher shows that the same enemy went through one update. The type
        // alone can't, as a new enemy of that type may have taken the slot.
        const bool same = now.type == was.type && now.age == was.age + 1;
        // An enemy that is still the same but has left state 0 adds to neither number: it was
        // knocked out this frame.
        if (!same) ++unsure;
        else if (now.state == 0) ++certain;
    }
    // With 3 certain and 1 unsure slot, counts of 3 and 4 pass while 2 and 5 are reported.
    if (live_enemy_count < certain || live_enemy_count > certain + unsure) {
        char text[160];
        std::snprintf(text, sizeof text, "live enemy count %d, slots say %d to %d", live_enemy_count, certain,
                      certain + unsure);
        return text;
    }
    return {};
}

std::string check_cursors() {
    if (stage_object_cursor < 0 || stage_object_cursor >= STAGE_OBJECT_SLOTS)
        return broken("stage object cursor out of range", stage_object_cursor);
    if (formation_cursor < 0 || formation_cursor >= FORMATION_SLOTS)
        return broken("formation cursor out of range", formation_cursor);
    if (enemy_cursor < 0 || enemy_cursor >= ENEMY_SLOTS) return broken("enemy cursor out of range", enemy_cursor);
    if (attack_box_cursor < 0 || attack_box_cursor >= ATTACK_BOX_SLOTS)
        return broken("attack box cursor out of range", attack_box_cursor);
    if (effect_cursor < 0 || effect_cursor >= EFFECT_SLOTS) return broken("effect cursor out of range", effect_cursor);
    if (script_cursor < 0 || script_cursor > stage_data.event_count || script_cursor > STAGE_EVENTS)
        return broken("script cursor beyond the events", script_cursor);
    return {};
}

std::string check_slots(bool any_stage) {
    for (const Enemy& enemy : enemies) {
        if (enemy.type != 0 && !enemy_type_known(enemy.type))
            return broken(("enemy type outside 0.." + std::to_string(ENEMY_TYPE_LAST)).c_str(), enemy.type);
        if (enemy.type > 0 && !finite(enemy.x, enemy.y)) return broken("enemy position not finite", enemy.type);
    }
    for (const Formation& formation : formations) {
        // A stage's parameter byte is signed: a crafted stage may leave any of its values,
        // negative ones too, which hold their slot without running.
        const int32_t type_min = any_stage ? INT8_MIN : 0, type_max = any_stage ? INT8_MAX : FORMATION_TABLES - 1;
        if (formation.type < type_min || formation.type > type_max)
            return broken("formation type out of range", formation.type);
        if (formation.type > 0 && (formation.cursor < 0 || formation.cursor > FORMATION_ENTRIES))
            return broken("formation entry cursor outside its table", formation.cursor);
    }
    for (const StageObject& object : stage_objects) {
        if (object.type > OBJECT_TYPE_MAX) return broken("stage object type above 127", object.type);
        if (object.type > 0 && (object.shape < 0 || object.shape >= OBJECT_SHAPES))
            return broken("stage object shape out of range", object.shape);
    }
    for (const Effect& effect : effects) {
        if (effect.kind < 0 || effect.kind > EFFECT_DIGIT) return broken("effect kind out of range", effect.kind);
        if (effect.kind > 0 && !finite(effect.x, effect.y)) return broken("effect position not finite", effect.kind);
    }
    for (const AttackBox& box : attack_boxes) {
        if (box.kind < ATTACK_EXPIRED || box.kind > ATTACK_SPECIAL_L)
            return broken("attack box kind out of range", box.kind);
        if (box.hits < 0 || box.hits > ATTACK_HITS_MAX) return broken("attack box hits out of range", box.hits);
    }
    return {};
}

std::string check_counts(const Before& before, bool entered_stage) {
    if (live_enemy_count < 0 || live_enemy_count > ENEMY_SLOTS)
        return broken("live enemy count out of range", live_enemy_count);
    const bool world_updated = entered_stage || world_frame != before.world_frame;
    if (!world_updated) {  // a frozen frame recounts nothing
        if (live_enemy_count != before.live_enemy_count)
            return broken("enemy count changed in a frozen frame", live_enemy_count);
        if (active_formation_count != before.active_formation_count)
            return broken("formation count changed in a frozen frame", active_formation_count);
        return {};
    }
    // Only the script places formations, after they are counted: the count is the slots
    // that were running when the frame began.
    int32_t running = 0;
    if (!entered_stage)
        for (int32_t type : before.formation_types) running += type > 0 ? 1 : 0;
    if (active_formation_count != running) {
        char text[160];
        std::snprintf(text, sizeof text, "formation count %d, %d slots were running", active_formation_count, running);
        return text;
    }
    return check_enemy_count(before, entered_stage);
}

std::string check_run(const Before& before) {
    if (player.hearts < 0 || player.hearts > HEARTS_MAX) {
        char text[160];
        std::snprintf(text, sizeof text, "hearts outside 0..3 (value %d; dead %d, time left %d, vulnerable %d)",
                      player.hearts, player.dead, time_left, player.vulnerable);
        return text;
    }
    if (player.gauge < 0 || player.gauge > GAUGE_MAX) return broken("gauge outside 0..9", player.gauge);
    if (player.sprite_frame < 0 || player.sprite_frame > PLAYER_FRAME_LAST)
        return broken("player sprite frame out of range", player.sprite_frame);
    if (!finite(player.x, player.y)) return broken("player position not finite", 0);
    if (score < 0) return broken("negative score", score);
    if (before.score >= 0 && score < before.score) return broken("score went down within a run", score);
    if (time_left < 0) return broken("negative time left", time_left);
    if (hit_stop < 0 || hit_stop > HIT_STOP_FRAMES) return broken("hit stop out of range", hit_stop);
    if (world_frame < 0 || world_frame >= WORLD_FRAME_WRAP) return broken("world frame out of range", world_frame);
    if (wipe_width < 0 || wipe_width > WIPE_FULL) return broken("wipe width out of range", wipe_width);
    return {};
}

}  // namespace

// Call this right before the frame runs, with the same Before that check_invariants gets
// afterwards. Any update in between would be taken for part of the frame.
void take_before(Before& before, bool in_run) {
    // The size is that of the game's table, so Before must keep an array of the same type and
    // length.
    std::memcpy(before.enemies, enemies, sizeof enemies);
    for (int32_t i = 0; i < FORMATION_SLOTS; ++i) before.formation_types[i] = formations[i].type;
    before.world_frame = world_frame;
    before.live_enemy_count = live_enemy_count;
    before.active_formation_count = active_formation_count;
    before.score = in_run ? score : -1;
}

// Call once after each frame. Ranges are checked first and the comparison of counts last, so a
// corrupt slot is reported as itself and not as the wrong count it may cause.
std::string check_invariants(const Before& before, bool entered_stage, bool any_stage) {
    std::string problem = check_cursors();
    if (problem.empty()) problem = check_slots(any_stage);
    if (problem.empty()) problem = check_run(before);
    if (!problem.empty()) return problem;
    return check_counts(before, entered_stage);
}

}  // namespace vorlank::soak
