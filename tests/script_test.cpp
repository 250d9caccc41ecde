// The stage script: when events run, and what each kind of event writes.
#include "world/stage/script.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/test_support.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

class ScriptTest : public ::testing::Test {
protected:
    // Tests that loop over cases call this reset again for each case, so events, cursors and slots
    // start afresh and index 0 is the first one used.
    void SetUp() override { test::reset_game_state(9); }
};

// Appends at the end of the table, so event_count must be below STAGE_EVENTS on entry. Events run
// in the order in which they are added. The kind has to fit in 8 unsigned bits and param in 8
// signed bits, from -128 to 127.
void add_event(int32_t x, int32_t y, int32_t kind, int32_t param) {
    StageEvent& event = stage_data.events[stage_data.event_count++];
    // Clears the slot first, so the fields not set here do not keep old values.
    event = StageEvent{};
    event.x = x;
    event.y = y;
    event.kind = static_cast<uint8_t>(kind);
    event.param = static_cast<int8_t>(param);
}

// Runs one event placed well within reach.
void run_one(int32_t kind, int32_t param, int32_t x = 100, int32_t y = 60) {
    add_event(x, y, kind, param);
    // Puts the camera at the event's own x, a distance of 0. A test that needs another camera.x
    // cannot get it through this helper, but camera.y is left alone.
    camera.x = x;
    run_stage_script();
    // Every event added so far must have been consumed. A failure here returns from the helper
    // only, and the calling test goes on.
    ASSERT_EQ(script_cursor, stage_data.event_count);
}

TEST_F(ScriptTest, DigitsNameDirections) {
    // Digits 0 and 1 are the two directions along x, 2 and 3 the two along y. The rest, and
    // negative numbers, name none and give 0 on both axes.
    const int32_t dx[] = {-1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const int32_t dy[] = {0, 0, -1, 1, 0, 0, 0, 0, 0, 0};
    for (int32_t d = 0; d < 10; ++d) {
        EXPECT_EQ(digit_dx(d), dx[d]) << d;
        EXPECT_EQ(digit_dy(d), dy[d]) << d;
    }
    EXPECT_EQ(digit_dx(-1), 0);
    EXPECT_EQ(digit_dy(-3), 0);
}

TEST_F(ScriptTest, EventsRunOnceWhenStrictlyWithinReach) {
    add_event(400, 0, 99, 0);
    add_event(410, 0, 99, 0);
    add_event(900, 0, 99, 0);
    struct Step {
        double camera_x;
        int32_t cursor;
    };
    // An event runs when its x is less than 256 ahead of the camera: 410 - 154 is exactly 256 and
    // waits, 410 - 154.001 is just under and runs. Moving the camera back to 0 does not bring the
    // cursor back.
    const Step steps[] = {{150, 1}, {154, 1}, {154.001, 2}, {644, 2}, {644.001, 3}, {0, 3}};
    for (Step step : steps) {
        camera.x = step.camera_x;
        run_stage_script();
        EXPECT_EQ(script_cursor, step.cursor) << step.camera_x;
    }
}

TEST_F(ScriptTest, AnEventOutOfOrderHoldsBackTheRest) {
    // The script stops at the first event out of reach. The one at 500 is 300 ahead of the camera,
    // so the one at 100 is not looked at, although the camera has passed it.
    add_event(500, 0, 99, 0);
    add_event(100, 0, 99, 0);
    camera.x = 200;
    run_stage_script();
    EXPECT_EQ(script_cursor, 0);
}

TEST_F(ScriptTest, EventCountIsNeverReadBeyondTheTable) {
    stage_data.event_count = STAGE_EVENTS + 500;
    // So far to the right that distance holds nothing back, and only the size of the table can end
    // the run.
    camera.x = 1e9;
    run_stage_script();
    EXPECT_EQ(script_cursor, STAGE_EVENTS);
}

TEST_F(ScriptTest, EnemyEventFacesThePlayer) {
    struct Case {
        double player_x;
        int32_t facing;
    };
    // Only a player strictly to the right of the event gives 1. A player at exactly the same x
    // gives 0.
    for (Case c : {Case{100, 0}, Case{100.5, 1}, Case{99, 0}}) {
        test::reset_game_state(9);
        player.x = c.player_x;
        run_one(EVENT_ENEMY, ENEMY_GUNNER, 100, 60);
        EXPECT_EQ(enemies[0].type, ENEMY_GUNNER);
        EXPECT_EQ(enemies[0].y, 60.0);
        EXPECT_EQ(enemies[0].appear_mode, 0);
        EXPECT_EQ(enemies[0].facing, c.facing) << c.player_x;
    }
}

TEST_F(ScriptTest, ObjectAndFormationEventsSpawn) {
    stage_data.object_shapes[0] = ObjectShape{16, 16, 0, 0, 32, 32};
    run_one(EVENT_OBJECT, 3, 100, 60);
    EXPECT_EQ(stage_objects[0].type, 3);
    // The cursor already stands past the object event, so this call runs only the formation event.
    run_one(EVENT_FORMATION, 4, 120, 70);
    EXPECT_EQ(formations[0].type, 4);
    EXPECT_EQ(formations[0].x, 120.0);
    EXPECT_EQ(formations[0].y, 70.0);
}

TEST_F(ScriptTest, ScrollLimitsSetNowOrDeferredAndClearOnlyPending) {
    struct Case {
        int32_t param;
        int32_t limit_left, limit_right, limit_top, limit_bottom;
        int32_t pending_left, pending_right, pending_top, pending_bottom;
    };
    // Events at x 100, y 60, each from the stage-start state.
    const Case cases[] = {
        {0, 100, -1, -1, -1, 100, -1, -1, -1},  {1, -1, 100, -1, -1, -1, 100, -1, -1},
        {2, -1, -1, 60, -1, -1, -1, 60, -1},    {3, -1, -1, -1, 60, -1, -1, -1, 60},
        {21, -1, -1, -1, -1, -1, 100, -1, -1},  {22, -1, -1, -1, -1, -1, -1, 60, -1},
        {8, -1, -1, -1, -1, -1, -1, -1, -1},    {-1, -1, -1, -1, -1, -1, -1, -1, -1},
        {-20, -1, -1, -1, -1, 100, -1, -1, -1},  // selector 0, deferral -1: pending only
    };
    for (const Case& c : cases) {
        test::reset_game_state(9);
        run_one(EVENT_SCROLL_LIMIT, c.param);
        EXPECT_EQ(limit_left, c.limit_left) << c.param;
        EXPECT_EQ(limit_right, c.limit_right) << c.param;
        EXPECT_EQ(limit_top, c.limit_top) << c.param;
        EXPECT_EQ(limit_bottom, c.limit_bottom) << c.param;
        EXPECT_EQ(pending_left, c.pending_left) << c.param;
        EXPECT_EQ(pending_right, c.pending_right) << c.param;
        EXPECT_EQ(pending_top, c.pending_top) << c.param;
        EXPECT_EQ(pending_bottom, c.pending_bottom) << c.param;
    }
    // Clearing after setting keeps the active limit.
    test::reset_game_state(9);
    add_event(100, 0, EVENT_SCROLL_LIMIT, 0);
    add_event(101, 0, EVENT_SCROLL_LIMIT, 4);
    // Both events are within reach, so a single run sets the left limit and then clears its
    // pending value.
    camera.x = 100;
    run_stage_script();
    EXPECT_EQ(limit_left, 100);
    EXPECT_EQ(pending_left, -1);
}

TEST_F(ScriptTest, AutoScrollSpeedsAndAxes) {
    struct Case {
        int32_t param;
        int32_t flags;
        double vx, vy;
    };
    // The last digit gives the direction and the tens the speed in steps of 0.2: 31 is 3 * 0.2 to
    // the right, 20 is 2 * 0.2 to the left. A digit without a direction still switches scrolling
    // on, with speed 0.
    const Case cases[] = {
        {31, SCROLL_ON | SCROLL_X, 0.6, 0},
        {20, SCROLL_ON | SCROLL_X, -0.4, 0},
        {13, SCROLL_ON | SCROLL_Y, 0, 0.2},
        {5, SCROLL_ON, 0, 0},   // a digit that names no direction
        {-1, SCROLL_ON, 0, 0},  // negative remainders name nothing
        {-11, SCROLL_ON, 0, 0},
    };
    for (const Case& c : cases) {
        test::reset_game_state(9);
        // Values that differ from the expected ones, so the checks below show that the event
        // itself resets the state and the wave flag.
        auto_scroll_state = AUTO_SCROLL_LOCKED;
        wave_cleared = 1;
        run_one(EVENT_AUTO_SCROLL, c.param, 300, 40);
        EXPECT_EQ(auto_scroll_flags, c.flags) << c.param;
        // Compared with a small tolerance, because products such as 3 * 0.2 are not exactly 0.6 in
        // binary. The start position is copied unscaled and compared exactly.
        EXPECT_DOUBLE_EQ(auto_scroll_vx, c.vx) << c.param;
        EXPECT_DOUBLE_EQ(auto_scroll_vy, c.vy) << c.param;
        EXPECT_EQ(auto_scroll_x, 300.0);
        EXPECT_EQ(auto_scroll_y, 40.0);
        EXPECT_EQ(auto_scroll_state, AUTO_SCROLL_WAIT);
        EXPECT_EQ(wave_cleared, 0);
    }
}

TEST_F(ScriptTest, AutoScrollStopLeavesTheStateAlone) {
    auto_scroll_flags = SCROLL_ON | SCROLL_X;
    auto_scroll_state = AUTO_SCROLL_LOCKED;
    wave_cleared = 1;
    // The last digit 9 stops the scroll whatever the tens are. The wave flag is cleared even so,
    // but the state stays locked, unlike after an event that starts a scroll.
    run_one(EVENT_AUTO_SCROLL, 39);
    EXPECT_EQ(auto_scroll_flags, 0);
    EXPECT_EQ(auto_scroll_state, AUTO_SCROLL_LOCKED);
    EXPECT_EQ(wave_cleared, 0);
}

TEST_F(ScriptTest, AutoScrollHereStartsFromTheCameraUnlessAPanIsPending) {
    struct Case {
        int32_t param;
        int32_t pan;
        int32_t flags;
        double from_x, from_y, vx;
    };
    // The camera sits at (300, 77); the event at (300, 40).
    const Case cases[] = {
        {21, 0, SCROLL_ON | SCROLL_X, 300, 77, 0.4},
        {21, SCROLL_ON | SCROLL_X, SCROLL_ON | SCROLL_X, 300, 40, 0.4},
        {9, SCROLL_ON, 0, 300, 77, 1.5},  // stopping keeps the old speed
    };
    for (const Case& c : cases) {
        test::reset_game_state(9);
        // Differs from the event's y of 40, so from_y tells which start was used. The x cannot
        // tell, because run_one puts the camera at the event's 300.
        camera.y = 77;
        pan_flags = c.pan;
        // A leftover speed: 21 has to replace it with 2 * 0.2 = 0.4, while 9 has to leave it.
        auto_scroll_vx = 1.5;
        wave_cleared = 1;
        run_one(EVENT_AUTO_SCROLL_HERE, c.param, 300, 40);
        EXPECT_EQ(auto_scroll_flags, c.flags) << c.param;
        EXPECT_EQ(auto_scroll_x, c.from_x);
        EXPECT_EQ(auto_scroll_y, c.from_y) << c.param << "/" << c.pan;
        EXPECT_DOUBLE_EQ(auto_scroll_vx, c.vx);
        EXPECT_EQ(wave_cleared, 0);
    }
}

TEST_F(ScriptTest, CameraPanByTensDigit) {
    struct Case {
        int32_t param;
        int32_t wave;
        int32_t pan;
    };
    // Tens 2 adds PAN_GOAL, tens 0 pans plainly, and tens 1 pans only when wave_cleared is set.
    // The last digit picks the axis as for scrolling.
    const Case cases[] = {
        {21, 0, SCROLL_ON | PAN_GOAL | SCROLL_X},
        {1, 0, SCROLL_ON | SCROLL_X},
        {13, 0, 0},  // only after a wave bonus
        {13, 1, SCROLL_ON | SCROLL_Y},
        {-11, 0, SCROLL_ON},  // tens -1, digit -1: a pan that names no axis
    };
    for (const Case& c : cases) {
        test::reset_game_state(9);
        wave_cleared = c.wave;
        spawn_formation(2, 0, 0);
        // Leaves a gap between the two formations, in slots 0 and 5, so the event has to go
        // through the table and not stop at the first free slot.
        formation_cursor = 5;
        spawn_formation(4, 0, 0);
        run_one(EVENT_CAMERA_PAN, c.param, 700, 90);
        EXPECT_EQ(pan_flags, c.pan) << c.param << " wave " << c.wave;
        EXPECT_EQ(pan_x, c.pan ? 700.0 : 0.0);
        EXPECT_EQ(pan_y, c.pan ? 90.0 : 0.0);
        // Every running formation loses its bonus, whether or not the pan was made.
        EXPECT_EQ(formations[0].bonus_eligible, 0);
        EXPECT_EQ(formations[5].bonus_eligible, 0);
        // The pan only reads the wave flag and leaves it set, where the auto-scroll events clear
        // it.
        EXPECT_EQ(wave_cleared, c.wave);
    }
}

TEST_F(ScriptTest, UnknownKindIsConsumedWithoutEffect) {
    run_one(99, 21);
    run_one(0, 1);
    EXPECT_EQ(script_cursor, 2);
    // Cursors still at 0 show that neither event spawned anything.
    EXPECT_EQ(enemy_cursor, 0);
    EXPECT_EQ(formation_cursor, 0);
    EXPECT_EQ(stage_object_cursor, 0);
    EXPECT_EQ(pan_flags, 0);
    EXPECT_EQ(auto_scroll_flags, 0);
    EXPECT_EQ(limit_left, -1);
}

}  // namespace
}  // namespace vorlank
