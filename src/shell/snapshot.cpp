// Saving, restoring and comparing the whole mutable state of the game: copies of the
// layers' records, and a list of each record's members to name the first difference.
#include "shell/snapshot.h"

#include <cstddef>
#include <cstring>

#include "platform/media/media.h"

namespace vorlank {

namespace {

struct Field {
    const char* name;
    size_t offset;
    size_t size;
};

#define VORLANK_FIELD(record, prefix, member) \
    Field { prefix "." #member, offsetof(record, member), sizeof(record::member) }

// The record with one byte after it, which the compilers place in the record's tail
// padding: the byte's offset is where the record's last member ends.
template <typename Record>
struct EndProbe {
    [[no_unique_address]] Record record;
    char after;
};

// True when the fields, taken by offset, follow one another with no gap from the
// record's first byte to the end of its last member: a member added to a record and not
// to its list fails the build here.
template <typename Record, size_t N>
constexpr bool covers_record(const Field (&listed)[N]) {
    Field fields[N] = {};
    for (size_t i = 0; i < N; ++i) {
        size_t j = i;
        for (; j > 0 && fields[j - 1].offset > listed[i].offset; --j) fields[j] = fields[j - 1];
        fields[j] = listed[i];
    }
    size_t end = 0;
    for (const Field& field : fields) {
        if (field.offset != end) return false;
        end += field.size;
    }
    return end == offsetof(EndProbe<Record>, after);
}

#define F(member) VORLANK_FIELD(PlatformState, "platform_state", member)
constexpr Field PLATFORM_FIELDS[] = {
    F(random_state), F(frame_phase), F(frame_due),     F(frame_length),
    F(frame_count),  F(frame_skip),  F(fullscreen_on), F(buttons),
};
#undef F
static_assert(covers_record<PlatformState>(PLATFORM_FIELDS));

#define F(member) VORLANK_FIELD(CoreState, "core_state", member)
constexpr Field CORE_FIELDS[] = {
    F(scene),        F(scene_enter),  F(quit_requested), F(music_loaded), F(sound_requests),
    F(save_data),    F(wipe_closing), F(wipe_width),     F(difficulty),   F(stage_index),
    F(stage_number), F(score),        F(time_left),      F(hit_stop),     F(world_frame),
};
#undef F
static_assert(covers_record<CoreState>(CORE_FIELDS));

#define F(member) VORLANK_FIELD(WorldState, "world_state", member)
constexpr Field WORLD_FIELDS[] = {
    F(stage_data),
    F(stage_objects),
    F(formations),
    F(camera),
    F(player),
    F(attack_boxes),
    F(enemies),
    F(effects),
    F(auto_scroll_vx),
    F(auto_scroll_vy),
    F(auto_scroll_x),
    F(auto_scroll_y),
    F(pan_x),
    F(pan_y),
    F(script_cursor),
    F(stage_object_cursor),
    F(formation_cursor),
    F(active_formation_count),
    F(limit_left),
    F(limit_right),
    F(limit_top),
    F(limit_bottom),
    F(pending_left),
    F(pending_right),
    F(pending_top),
    F(pending_bottom),
    F(auto_scroll_flags),
    F(auto_scroll_state),
    F(wave_cleared),
    F(pan_flags),
    F(goal_reached),
    F(attack_box_cursor),
    F(enemy_cursor),
    F(live_enemy_count),
    F(effect_cursor),
};
#undef F
static_assert(covers_record<WorldState>(WORLD_FIELDS));

#define F(member) VORLANK_FIELD(ScreensState, "screens_state", member)
constexpr Field SCREENS_FIELDS[] = {
    F(logo_phase), F(logo_level), F(logo_delay),    F(highest_unlocked), F(title_timer),
    F(menu_open),  F(menu_slide), F(results_slide), F(results_flash),    F(new_rank),
};
#undef F
static_assert(covers_record<ScreensState>(SCREENS_FIELDS));

#undef VORLANK_FIELD

// Byte for byte, so doubles are compared by their bits.
template <typename Record, size_t N>
const char* first_difference(const Record& a, const Record& b, const Field (&fields)[N]) {
    const auto* bytes_a = reinterpret_cast<const unsigned char*>(&a);
    const auto* bytes_b = reinterpret_cast<const unsigned char*>(&b);
    for (const Field& field : fields) {
        if (std::memcmp(bytes_a + field.offset, bytes_b + field.offset, field.size) != 0) return field.name;
    }
    return nullptr;
}

}  // namespace

void save_snapshot(GameSnapshot& snapshot) {
    snapshot.platform = platform_state;
    snapshot.core = core_state;
    snapshot.world = world_state;
    snapshot.screens = screens_state;
    snapshot.clock_ticks = media::ticks();
}

void restore_snapshot(const GameSnapshot& snapshot) {
    platform_state = snapshot.platform;
    core_state = snapshot.core;
    world_state = snapshot.world;
    screens_state = snapshot.screens;
}

const char* snapshot_difference(const GameSnapshot& a, const GameSnapshot& b) {
    if (const char* name = first_difference(a.platform, b.platform, PLATFORM_FIELDS)) return name;
    if (const char* name = first_difference(a.core, b.core, CORE_FIELDS)) return name;
    if (const char* name = first_difference(a.world, b.world, WORLD_FIELDS)) return name;
    return first_difference(a.screens, b.screens, SCREENS_FIELDS);
}

}  // namespace vorlank
