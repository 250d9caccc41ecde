// Snapshots: a change to any part of the state is named by its record and member, and a
// restore puts it back, bit for bit.
#include "shell/snapshot.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/run_state.h"
#include "platform/random.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

struct Change {
    const char* named;
    void (*make)();
};

// One change per record at least, with the members the snapshot once left out, and a
// double whose value compares equal but whose bits do not.
const Change CHANGES[] = {
    {"platform_state.random_state", [] { random_int(); }},
    {"platform_state.frame_length", [] { frame_length = 17; }},
    {"platform_state.frame_count", [] { frame_count = 1; }},
    {"platform_state.fullscreen_on", [] { fullscreen_on = 1; }},
    {"platform_state.buttons", [] { buttons[BUTTON_JUMP].hold = 0; }},
    {"core_state.save_data", [] { save_data.high_scores[2][0] = 9; }},
    {"core_state.score", [] { add_score(250); }},
    {"world_state.stage_objects", [] { spawn_stage_object(1, 40, 60); }},
    {"world_state.enemies", [] { enemies[200].x = -0.0; }},
    {"world_state.effect_cursor", [] { effect_cursor = 3; }},
    {"screens_state.new_rank", [] { new_rank = 2; }},
};

TEST(SnapshotTest, EachChangeIsNamedAndARestoreUndoesIt) {
    auto before = std::make_unique<GameSnapshot>();
    auto after = std::make_unique<GameSnapshot>();
    for (const Change& change : CHANGES) {
        SCOPED_TRACE(change.named);
        test::reset_game_state(3);
        save_snapshot(*before);
        change.make();
        save_snapshot(*after);
        const char* difference = snapshot_difference(*before, *after);
        ASSERT_NE(difference, nullptr);
        EXPECT_STREQ(difference, change.named);

        restore_snapshot(*before);
        save_snapshot(*after);
        difference = snapshot_difference(*before, *after);
        EXPECT_EQ(difference, nullptr) << difference;
    }
}

}  // namespace
}  // namespace vorlank
