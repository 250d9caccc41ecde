// Saving, restoring and comparing the whole mutable state of the game. One list pairs
// each snapshot member with its global, so the three operations cannot drift apart.
#include "shell/snapshot.h"

#include <cstring>

#include "core/run_state.h"
#include "core/wipe.h"
#include "platform/media/media.h"
#include "platform/random.h"
#include "platform/window.h"
#include "screens/logo_scene.h"
#include "screens/results_scene.h"
#include "screens/title_scene.h"
#include "world/stage/script.h"

namespace vorlank {

namespace {

// Calls visit(name, snapshot member, global) for every part of the state. Copies and
// comparisons go byte for byte, so doubles are compared by their bits.
template <typename Snapshot, typename Visit>
void visit_state(Snapshot& s, Visit visit) {
#define VORLANK_PART(name) visit(#name, s.name, name)
    VORLANK_PART(random_state);
    VORLANK_PART(frame_phase);
    VORLANK_PART(frame_due);
    VORLANK_PART(frame_skip);
    VORLANK_PART(buttons);
    VORLANK_PART(scene);
    VORLANK_PART(scene_enter);
    VORLANK_PART(quit_requested);
    VORLANK_PART(music_loaded);
    VORLANK_PART(sound_requests);
    VORLANK_PART(save_data);
    VORLANK_PART(wipe_closing);
    VORLANK_PART(wipe_width);
    VORLANK_PART(logo_phase);
    VORLANK_PART(logo_level);
    VORLANK_PART(logo_delay);
    VORLANK_PART(highest_unlocked);
    VORLANK_PART(title_timer);
    VORLANK_PART(menu_open);
    VORLANK_PART(menu_slide);
    VORLANK_PART(results_slide);
    VORLANK_PART(results_flash);
    VORLANK_PART(new_rank);
    VORLANK_PART(difficulty);
    VORLANK_PART(stage_index);
    VORLANK_PART(stage_number);
    VORLANK_PART(score);
    VORLANK_PART(time_left);
    VORLANK_PART(hit_stop);
    VORLANK_PART(world_frame);
    VORLANK_PART(stage_data);
    VORLANK_PART(script_cursor);
    VORLANK_PART(stage_objects);
    VORLANK_PART(stage_object_cursor);
    VORLANK_PART(formations);
    VORLANK_PART(formation_cursor);
    VORLANK_PART(active_formation_count);
    VORLANK_PART(camera);
    VORLANK_PART(limit_left);
    VORLANK_PART(limit_right);
    VORLANK_PART(limit_top);
    VORLANK_PART(limit_bottom);
    VORLANK_PART(pending_left);
    VORLANK_PART(pending_right);
    VORLANK_PART(pending_top);
    VORLANK_PART(pending_bottom);
    VORLANK_PART(auto_scroll_flags);
    VORLANK_PART(auto_scroll_vx);
    VORLANK_PART(auto_scroll_vy);
    VORLANK_PART(auto_scroll_x);
    VORLANK_PART(auto_scroll_y);
    VORLANK_PART(auto_scroll_state);
    VORLANK_PART(wave_cleared);
    VORLANK_PART(pan_flags);
    VORLANK_PART(pan_x);
    VORLANK_PART(pan_y);
    VORLANK_PART(goal_reached);
    VORLANK_PART(player);
    VORLANK_PART(attack_boxes);
    VORLANK_PART(attack_box_cursor);
    VORLANK_PART(enemies);
    VORLANK_PART(enemy_cursor);
    VORLANK_PART(live_enemy_count);
    VORLANK_PART(effects);
    VORLANK_PART(effect_cursor);
#undef VORLANK_PART
}

}  // namespace

void save_snapshot(GameSnapshot& snapshot) {
    visit_state(snapshot, [](const char*, auto& copy, const auto& live) {
        static_assert(sizeof copy == sizeof live);
        std::memcpy(&copy, &live, sizeof live);
    });
    snapshot.clock_ticks = media::ticks();
}

void restore_snapshot(const GameSnapshot& snapshot) {
    visit_state(snapshot, [](const char*, const auto& copy, auto& live) { std::memcpy(&live, &copy, sizeof live); });
    refresh_stage_object_boxes();  // the table was written behind move_box's mirror
}

const char* snapshot_difference(const GameSnapshot& a, const GameSnapshot& b) {
    const char* difference = nullptr;
    const auto* base_a = reinterpret_cast<const unsigned char*>(&a);
    const auto* base_b = reinterpret_cast<const unsigned char*>(&b);
    visit_state(a, [&](const char* name, const auto& member, const auto&) {
        if (difference != nullptr) return;
        const auto offset = reinterpret_cast<const unsigned char*>(&member) - base_a;
        if (std::memcmp(&member, base_b + offset, sizeof member) != 0) difference = name;
    });
    return difference;
}

}  // namespace vorlank
