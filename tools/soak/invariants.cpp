#include "invariants.h"

#include <cstdio>

#include "effects/effects.h"
#include "enemies/enemies.h"
#include "player/attack_boxes.h"
#include "player/player.h"
#include "stage/formations.h"
#include "stage/script.h"
#include "stage/stage_file.h"
#include "stage/stage_flow.h"
#include "stage/stage_objects.h"

namespace vorlank::soak {
namespace {

std::string broken(const char* what, long long value) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (value %lld)", what, value);
    return text;
}

}  // namespace

std::string check_invariants(long long previous_score) {
    if (stage_object_cursor < 0 || stage_object_cursor >= STAGE_OBJECT_SLOTS) return broken("stage object cursor out of range", stage_object_cursor);
    if (formation_cursor < 0 || formation_cursor >= FORMATION_SLOTS) return broken("formation cursor out of range", formation_cursor);
    if (enemy_cursor < 0 || enemy_cursor >= ENEMY_SLOTS) return broken("enemy cursor out of range", enemy_cursor);
    if (attack_box_cursor < 0 || attack_box_cursor >= ATTACK_BOX_SLOTS) return broken("attack box cursor out of range", attack_box_cursor);
    if (effect_cursor < 0 || effect_cursor >= EFFECT_SLOTS) return broken("effect cursor out of range", effect_cursor);
    if (script_cursor < 0 || script_cursor > STAGE_EVENTS || script_cursor > stage_data.event_count)
        return broken("script cursor beyond the events", script_cursor);

    for (const Enemy& enemy : enemies) {
        if (enemy.type < 0 || enemy.type > ENEMY_TYPES) return broken("enemy type outside 0..10", enemy.type);
    }
    // The count is taken during the update; removals after counting can only lower the slots.
    if (live_enemy_count < 0 || live_enemy_count > ENEMY_SLOTS) return broken("live enemy count out of range", live_enemy_count);
    for (const Formation& formation : formations) {
        if (formation.type < 0) return broken("negative formation type", formation.type);
    }
    if (active_formation_count < 0 || active_formation_count > FORMATION_SLOTS) return broken("formation count out of range", active_formation_count);
    for (const Effect& effect : effects) {
        if (effect.kind < 0) return broken("negative effect kind", effect.kind);
        if (effect.kind > 0 && effect.alpha <= 0) return broken("live effect with no opacity", effect.alpha);
    }
    for (const AttackBox& box : attack_boxes) {
        if (box.kind < ATTACK_EXPIRED || box.kind > ATTACK_SPECIAL_L) return broken("attack box kind out of range", box.kind);
        if (box.hits < 0 || box.hits > ATTACK_HITS_MAX) return broken("attack box hits out of range", box.hits);
    }
    if (player.hearts < 0 || player.hearts > HEARTS_MAX) return broken("hearts outside 0..3", player.hearts);
    if (player.gauge < 0 || player.gauge > GAUGE_MAX) return broken("gauge outside 0..9", player.gauge);
    if (player.sprite_frame < 0 || player.sprite_frame > 16) return broken("player sprite frame out of range", player.sprite_frame);
    if (score < 0) return broken("negative score", score);
    if (previous_score >= 0 && score < previous_score) return broken("score went down within a run", score);
    if (world_frame < 0 || world_frame >= WORLD_FRAME_WRAP) return broken("world frame out of range", world_frame);
    return {};
}

}  // namespace vorlank::soak
