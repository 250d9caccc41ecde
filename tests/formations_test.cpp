// Formations: trigger, entry timing, leaders and followers, quota, par and wave bonus.
#include "world/stage/formations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "support/test_support.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/script.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

// Runs formations through their whole life, spawn, trigger, timed entries and finish, and reads
// the results from global state. Most tests fill a formation table in stage_data, place a
// formation and move the camera past it, then call update_formations once per frame. Progress
// shows in the slot's fields, enemy_cursor, active_formation_count and wave_cleared. Tests that
// need living enemies write live_enemy_count by hand. Tables and player positions are set after
// the state reset, and the loops that try several cases reset again for each one.
class FormationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state(5);
        camera.x = 0;
    }
};

// The flags come straight after the delay so that rows like {10, ENTRY_LEADER} can leave out the
// type and cell. FormationEntry uses another order, so set_table copies field by field.
struct EntryRow {
    int16_t delay;
    int16_t flags = 0;
    int16_t enemy_type = ENEMY_WALKER;
    int16_t cell_x = 0;
    int16_t cell_y = 0;
};

// The entry count comes from the list, so a row added to a table also moves the point where the
// table runs out. Neither t nor the list length is checked against the arrays.
void set_table(int32_t t, int32_t quota, int32_t par, std::initializer_list<EntryRow> entries) {
    stage_data.formation_entry_counts[t] = static_cast<int32_t>(entries.size());
    stage_data.formation_quotas[t] = quota;
    stage_data.formation_pars[t] = par;
    int32_t i = 0;
    for (const EntryRow& e : entries) {
        stage_data.formation_entries[t][i++] = FormationEntry{e.delay, e.enemy_type, e.cell_x, e.cell_y, e.flags};
    }
}

// Places a formation at x 1000 and runs the update in which the camera passes it.
Formation& place_and_trigger(int32_t type) {
    // Read before the spawn, because spawn_formation moves the cursor on.
    int32_t slot = formation_cursor;
    spawn_formation(type, 1000, 50);
    camera.x = 1000;
    update_formations();
    EXPECT_EQ(formations[slot].triggered, 0);  // strictly past the origin
    camera.x = 1000.5;
    update_formations();
    EXPECT_EQ(formations[slot].triggered, 1);
    // The reference is to the live slot, so a caller sees type drop to 0 when the formation
    // finishes.
    return formations[slot];
}

// Frames after the trigger frame on which an enemy was spawned.
std::vector<int32_t> spawn_frames(int32_t frames) {
    std::vector<int32_t> found;
    for (int32_t frame = 1; frame <= frames; ++frame) {
        // A spawn is noticed by the cursor moving, so several spawns in one frame are reported
        // once.
        int32_t cursor = enemy_cursor;
        update_formations();
        if (enemy_cursor != cursor) found.push_back(frame);
    }
    return found;
}

TEST_F(FormationsTest, SpawnUsesOnlyTheCursorSlot) {
    spawn_formation(2, 10, 20);
    const Formation& f = formations[0];
    EXPECT_EQ(f.type, 2);
    EXPECT_EQ(f.x, 10.0);
    EXPECT_EQ(f.bonus_eligible, 1);
    EXPECT_EQ(formation_cursor, 1);
    // Points the cursor back at the slot just filled. The request for type 5 is lost, yet the
    // cursor still moves on to 1.
    formation_cursor = 0;
    spawn_formation(5, 0, 0);  // occupied: lost
    EXPECT_EQ(formations[0].type, 2);
    EXPECT_EQ(formation_cursor, 1);
    // Slot 15 is the last one, so the cursor wraps to 0 after it.
    formation_cursor = 15;
    spawn_formation(3, 0, 0);
    EXPECT_EQ(formations[15].type, 3);
    EXPECT_EQ(formation_cursor, 0);
}

TEST_F(FormationsTest, TypesEightAndNineAreDroppedAtSpawn) {
    spawn_formation(8, 0, 0);
    spawn_formation(9, 0, 0);
    for (int32_t slot = 0; slot < 2; ++slot) EXPECT_EQ(formations[slot].type, 0) << slot;
    // Both dropped requests still used up a cursor step, which is why type 18 lands in slot 2
    // below.
    EXPECT_EQ(formation_cursor, 2);
    spawn_formation(18, 0, 0);  // 10 and above are kept, but inert
    EXPECT_EQ(formations[2].type, 18);
}

// A stage's negative parameter byte: written like any type, never run, never counted,
// and its slot stays taken for the rest of the stage.
TEST_F(FormationsTest, NegativeTypeHoldsItsSlotWithoutRunning) {
    set_table(1, 1, 1, {{0}});
    // With the camera at 0, x -100 is already behind it, so the position is not what keeps this
    // formation from triggering.
    spawn_formation(-3, -100, 0);
    EXPECT_EQ(formations[0].type, -3);
    EXPECT_EQ(formations[0].bonus_eligible, 1);
    // The cursor is at 1 here. Fifteen spawns fill slots 1 to 15, and the sixteenth is lost on
    // slot 0 and leaves the cursor at 1 again. At x 100000 none of them triggers.
    for (int32_t i = 0; i < 16; ++i) spawn_formation(1, 100000, 0);  // the 16th meets slot 0
    EXPECT_EQ(formations[0].type, -3);
    EXPECT_EQ(formation_cursor, 1);
    camera.x = 0;
    update_formations();
    EXPECT_EQ(active_formation_count, 15);
    EXPECT_EQ(formations[0].triggered, 0);
    EXPECT_EQ(enemy_cursor, 0);
}

TEST_F(FormationsTest, TypeTenOrMoreIsCountedForeverButNeverRuns) {
    set_table(3, 1, 1, {{0}});
    spawn_formation(13, -100, 0);
    camera.x = 5000;
    for (int32_t i = 0; i < 100; ++i) {
        update_formations();
        ASSERT_EQ(active_formation_count, 1);
    }
    EXPECT_EQ(formations[0].triggered, 0);
    EXPECT_EQ(enemy_cursor, 0);
}

TEST_F(FormationsTest, PlainEntriesSpawnByDelayAndTheTableRunningOutFinishes) {
    // Each delay counts from the entry before it, so 0, 30, 30 gives frames 1, 31 and 61 after the
    // trigger frame.
    set_table(1, 3, 3, {{0}, {30}, {30}});
    Formation& f = place_and_trigger(1);
    std::vector<int32_t> frames;
    for (int32_t frame = 1; frame <= 61; ++frame) {
        int32_t cursor = enemy_cursor;
        update_formations();
        if (enemy_cursor != cursor) frames.push_back(frame);
        EXPECT_EQ(active_formation_count, 1) << frame;
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 31, 61}));
    EXPECT_EQ(f.type, 0);  // finished in the update of the third spawn, enemies alive or not
    // Three spawns meet the quota within par, but a formation that ends because its table ran out
    // earns no bonus.
    EXPECT_EQ(wave_cleared, 0);
    update_formations();
    EXPECT_EQ(active_formation_count, 0);
    EXPECT_EQ(enemies[0].appear_mode, 1);
    EXPECT_EQ(enemies[0].x, 1000.0);
}

TEST_F(FormationsTest, QuotaMetWaitsForTheFieldToClear) {
    // The formation finishes with its cursor at 3. Par 3 still grants the bonus, par 2 is
    // exceeded. The fourth entry keeps the table from running out first.
    for (int32_t par : {3, 2}) {
        test::reset_game_state(5);
        set_table(1, 3, par, {{0}, {30}, {30}, {30}});
        Formation& f = place_and_trigger(1);
        EXPECT_EQ(spawn_frames(61), (std::vector<int32_t>{1, 31, 61}));
        live_enemy_count = 2;
        // Far longer than the fourth entry's delay of 30, so a cursor still at 3 shows that no
        // entry is taken once the quota is met.
        for (int32_t i = 0; i < 200; ++i) update_formations();
        EXPECT_EQ(f.type, 1);
        EXPECT_EQ(active_formation_count, 1);
        EXPECT_EQ(f.cursor, 3);
        live_enemy_count = 0;
        update_formations();
        EXPECT_EQ(f.type, 0);
        EXPECT_EQ(active_formation_count, 1);  // still counted in its last update
        EXPECT_EQ(wave_cleared, par == 3 ? 1 : 0) << par;
    }
}

TEST_F(FormationsTest, LeaderIsSkippedWhileAnEnemyLives) {
    set_table(2, 5, 5, {{0, ENTRY_LEADER}, {10, ENTRY_LEADER}, {10}});
    Formation& f = place_and_trigger(2);
    // Set after the trigger so that the first leader falls due while an enemy counts as alive.
    live_enemy_count = 1;
    update_formations();
    // The skipped leader is consumed: the cursor moves past it, nothing spawns and no group opens.
    // It is not retried later.
    EXPECT_EQ(f.cursor, 1);
    EXPECT_EQ(f.spawned, 0);
    EXPECT_EQ(enemy_cursor, 0);
    EXPECT_EQ(f.group_open, 0);
}

TEST_F(FormationsTest, LeadersTakenInOneFrameBothSpawn) {
    // Both leaders have delay 0 and are taken in one update, where the first one's spawn does not
    // block the second. The entry with delay 50 keeps the table from running out.
    set_table(2, 5, 5, {{0, ENTRY_LEADER}, {0, ENTRY_LEADER | ENTRY_FACE_RIGHT}, {50}});
    Formation& f = place_and_trigger(2);
    update_formations();
    EXPECT_EQ(f.spawned, 2);
    EXPECT_EQ(enemies[0].appear_mode, 2);
    EXPECT_EQ(enemies[1].facing, 1);
}

TEST_F(FormationsTest, FollowersNeedAnOpenGroup) {
    // follower (closed), leader (opens), follower, plain (closes), follower
    set_table(4, 9, 9, {{0, ENTRY_FOLLOWER}, {0, ENTRY_LEADER}, {0, ENTRY_FOLLOWER}, {0}, {0, ENTRY_FOLLOWER}, {50}});
    Formation& f = place_and_trigger(4);
    update_formations();
    // Five entries are consumed but only the leader, the follower after it and the plain one
    // spawn, with appear modes 2, 3 and 1. The first and last followers meet a closed group and
    // are dropped.
    EXPECT_EQ(f.cursor, 5);
    EXPECT_EQ(f.spawned, 3);
    EXPECT_EQ(enemies[0].appear_mode, 2);
    EXPECT_EQ(enemies[1].appear_mode, 3);
    EXPECT_EQ(enemies[2].appear_mode, 1);
    EXPECT_EQ(enemies[3].type, 0);
}

TEST_F(FormationsTest, QuotaAndParDecideTheWaveBonus) {
    // Quota 2, par 3, six leaders 10 frames apart. With `alive` frames on which an
    // enemy is counted alive, leaders due then are consumed without a spawn.
    struct Case {
        std::vector<int32_t> alive_frames;
        int32_t cursor_at_finish;
        int32_t bonus;
    };
    // Leaders fall due on frames 10, 20, 30 and so on. With no enemy alive, two spawn and the
    // cursor stops at 2. Alive on 10 and 20, the spawns come at 30 and 40, so the cursor reaches
    // 4, beyond par 3, and the bonus is lost. Alive on 20 only, they come at 10 and 30, and cursor
    // 3 is still within par.
    const Case cases[] = {
        {{}, 2, 1},
        {{10, 20}, 4, 0},
        {{20}, 3, 1},
    };
    for (const Case& c : cases) {
        test::reset_game_state(5);
        set_table(6, 2, 3,
                  {{10, ENTRY_LEADER},
                   {10, ENTRY_LEADER},
                   {10, ENTRY_LEADER},
                   {10, ENTRY_LEADER},
                   {10, ENTRY_LEADER},
                   {10, ENTRY_LEADER}});
        Formation& f = place_and_trigger(6);
        int32_t cursor_at_finish = -1;
        // Six leaders 10 frames apart are used up by frame 60, so 80 is enough and also stops a
        // formation that never finishes.
        for (int32_t frame = 1; frame <= 80 && f.type != 0; ++frame) {
            live_enemy_count = 0;
            for (int32_t alive : c.alive_frames) live_enemy_count += alive == frame ? 1 : 0;
            // Taken before the update, so after the loop it holds the value with which the
            // finishing update began.
            cursor_at_finish = f.cursor;
            update_formations();
        }
        EXPECT_EQ(f.type, 0);
        EXPECT_EQ(cursor_at_finish, c.cursor_at_finish);
        EXPECT_EQ(wave_cleared, c.bonus);
    }
}

TEST_F(FormationsTest, IneligibleFormationFinishesWithoutBonus) {
    set_table(1, 1, 5, {{0}, {99}});
    Formation& f = place_and_trigger(1);
    update_formations();
    EXPECT_EQ(f.spawned, 1);
    // A pan event reached while the formation runs (whether it pans or not).
    StageEvent& pan = stage_data.events[stage_data.event_count++];
    pan = StageEvent{};
    pan.x = 1100;
    pan.kind = EVENT_CAMERA_PAN;
    pan.param = 13;
    run_stage_script();
    EXPECT_EQ(f.bonus_eligible, 0);
    // One spawn meets quota 1 at cursor 1, well within par 5, so only the cleared eligibility
    // holds back the bonus.
    update_formations();
    EXPECT_EQ(f.type, 0);
    EXPECT_EQ(wave_cleared, 0);
}

TEST_F(FormationsTest, EmptyTableFinishesTheFrameAfterTheTrigger) {
    stage_data.formation_entry_counts[3] = 0;
    Formation& f = place_and_trigger(3);
    // The trigger update only marks the formation. The empty table is noticed in the next update,
    // which still counts it as active.
    EXPECT_EQ(f.type, 3);
    update_formations();
    EXPECT_EQ(f.type, 0);
    EXPECT_EQ(active_formation_count, 1);
    EXPECT_EQ(enemy_cursor, 0);
}

TEST_F(FormationsTest, EntryPositionAndFacingRules) {
    struct Case {
        int16_t flags;
        double player_x;
        int32_t facing;
    };
    // The entry sits at cell (2, -1): x 1048, y 26.
    const Case cases[] = {
        {ENTRY_FACE_LEFT, 5000, 0},   {ENTRY_FACE_RIGHT, -5000, 1}, {ENTRY_FACE_PLAYER, 1049, 1},
        {ENTRY_FACE_PLAYER, 1048, 0}, {ENTRY_FACE_PLAYER, 0, 0},    {3, 5000, 0},
    };
    for (const Case& c : cases) {
        test::reset_game_state(5);
        player.x = c.player_x;
        set_table(5, 1, 1, {{0, c.flags, ENEMY_HOPPER, 2, -1}, {99}});
        place_and_trigger(5);
        update_formations();
        EXPECT_EQ(enemies[0].type, ENEMY_HOPPER);
        EXPECT_EQ(enemies[0].x, 1048.0);
        EXPECT_EQ(enemies[0].y, 26.0);
        EXPECT_EQ(enemies[0].facing, c.facing) << c.flags << " player " << c.player_x;
    }
}

TEST_F(FormationsTest, DroppedEnemySpawnStillCounts) {
    set_table(1, 1, 1, {{0}, {99}});
    enemies[0].type = ENEMY_WALKER;  // the enemy cursor's slot is taken
    Formation& f = place_and_trigger(1);
    update_formations();
    // The spawn counts towards the quota although no enemy appeared; the enemy cursor moved on and
    // slot 1 stayed empty.
    EXPECT_EQ(f.spawned, 1);
    EXPECT_EQ(enemy_cursor, 1);
    EXPECT_EQ(enemies[1].type, 0);
}

}  // namespace
}  // namespace vorlank
