// Attack boxes: spawn sizes and speeds, the overwrite at a full table, and the update of
// each behaviour.
#include "world/player/attack_boxes.h"

#include <gtest/gtest.h>

#include "core/core_state.h"
#include "core/scene.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

using test::count_effects;

// The tests drive the attack box table through spawn_attack_box and update_attack_boxes, then read
// the results straight from the shared world state: the boxes, their cursor, the effects, the
// player and the sound requests. SetUp resets that state before each test, and the tests count on
// it: the first spawn must land in slot 0 and the first effect in effects[0]. Behaviour is timed
// in calls to update_attack_boxes, so adding or dropping one shifts what the later checks see.
class AttackBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_with_camera_at_start();
        player.x = 100;
        player.y = 150;
        player.facing = 1;
        player.airborne = 1;
        // With no action running, an air slash or dive box expires on update, so tests that want
        // one to live set the matching action first.
        player.action = ACTION_NONE;
    }
};

TEST_F(AttackBoxTest, SpawnGivesEachKindItsSizeAndSpeed) {
    struct Case {
        int32_t kind, half_width, half_height, speed;
    };
    const Case cases[] = {
        {ATTACK_SLASH, 32, 24, 0},     {ATTACK_AIR_SLASH, 24, 32, 0}, {ATTACK_DIVE, 16, 32, 0},
        {ATTACK_SPECIAL_S, 16, 16, 4}, {ATTACK_SPECIAL_M, 24, 24, 3}, {ATTACK_SPECIAL_L, 32, 32, 2},
    };
    for (const Case& c : cases) {
        // Six kinds times two facings make twelve spawns without a reset, so the slot + 1 check
        // below needs a table of more than twelve slots.
        for (int32_t facing = 0; facing <= 1; ++facing) {
            const int32_t slot = attack_box_cursor;
            // Stale values are planted in the slot so that the zero checks prove the spawn clears
            // them.
            attack_boxes[slot].hits = 5;
            attack_boxes[slot].age = 9;
            spawn_attack_box(c.kind, 10.5, -20.25, facing);
            const AttackBox& box = attack_boxes[slot];
            EXPECT_EQ(box.kind, c.kind);
            EXPECT_EQ(box.age, 0);
            EXPECT_EQ(box.hits, 0);
            EXPECT_EQ(box.x, 10.5);
            EXPECT_EQ(box.y, -20.25);
            // Facing 0 maps to -1 and 1 to +1, so ATTACK_SPECIAL_M facing 0 must get vx -3.
            EXPECT_EQ(box.vx, (2 * facing - 1) * c.speed) << "kind " << c.kind;
            EXPECT_EQ(box.vy, 0);
            EXPECT_EQ(box.facing, facing);
            EXPECT_EQ(box.half_width, c.half_width) << "kind " << c.kind;
            EXPECT_EQ(box.half_height, c.half_height) << "kind " << c.kind;
            EXPECT_EQ(attack_box_cursor, slot + 1);
        }
    }
}

TEST_F(AttackBoxTest, FullTableOverwritesTheOldestAndCursorWraps) {
    // Each box carries its slot number as x, which later shows which slots were overwritten;
    // exactly filling the table brings the cursor back to 0.
    for (int32_t i = 0; i < ATTACK_BOX_SLOTS; ++i) spawn_attack_box(ATTACK_DIVE, i, 0, 1);
    EXPECT_EQ(attack_box_cursor, 0);
    spawn_attack_box(ATTACK_SLASH, 999, 0, 0);
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_SLASH);
    EXPECT_EQ(attack_boxes[0].x, 999);
    // The neighbour still holds its own x, so the extra spawn replaced one box only.
    EXPECT_EQ(attack_boxes[1].x, 1);
    EXPECT_EQ(attack_box_cursor, 1);

    // The cursor stands at 1 here, so the check for 0 shows that clearing rewinds it as well.
    clear_attack_boxes();
    EXPECT_EQ(attack_box_cursor, 0);
    for (const AttackBox& box : attack_boxes) EXPECT_EQ(box.kind, 0);
}

TEST_F(AttackBoxTest, SlashLeavesItsEffectInItsSecondUpdate) {
    spawn_attack_box(ATTACK_SLASH, 50, 60, 0);
    update_attack_boxes();
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_SLASH);
    EXPECT_EQ(count_effects(EFFECT_SLASH), 0);
    update_attack_boxes();
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_EXPIRED);
    ASSERT_EQ(effects[0].kind, EFFECT_SLASH);
    EXPECT_EQ(effects[0].x, 50);
    EXPECT_EQ(effects[0].y, 60);
    EXPECT_EQ(effects[0].vx, -0.4);
    EXPECT_EQ(effects[0].param, 0);
    update_attack_boxes();  // expired boxes are left alone
    // The age stays at the 2 reached by the second update, which shows that the third did not
    // advance the box.
    EXPECT_EQ(attack_boxes[0].age, 2);
    EXPECT_EQ(count_effects(EFFECT_SLASH), 1);
}

TEST_F(AttackBoxTest, AirSlashSticksToThePlayerFromItsSecondUpdate) {
    player.action = ACTION_AIR_SLASH;
    player.facing = 0;
    spawn_attack_box(ATTACK_AIR_SLASH, 88, 142, 0);
    update_attack_boxes();
    // A reference into the table, so the checks after later updates see the current values.
    const AttackBox& box = attack_boxes[0];
    EXPECT_EQ(box.x, 88);
    EXPECT_EQ(box.y, 142);
    EXPECT_EQ(box.half_height, 32);
    // Unlike the ground slash, this kind spawns its effect in the first update, where the box
    // still stands at its spawn point.
    ASSERT_EQ(effects[0].kind, EFFECT_AIR_SLASH);
    EXPECT_EQ(effects[0].x, 88);
    EXPECT_EQ(effects[0].y, 142);

    player.x = 130;
    player.y = 170;
    update_attack_boxes();
    // The box is now placed from the player facing left: 130 - 12 = 118 and 170 + 12 = 182. The
    // half height drops from 32 to 24 in the same update.
    EXPECT_EQ(box.x, 118);
    EXPECT_EQ(box.y, 182);
    EXPECT_EQ(box.half_width, 24);
    EXPECT_EQ(box.half_height, 24);
    EXPECT_EQ(box.kind, ATTACK_AIR_SLASH);
    // Still one after two updates: the effect is not spawned again while the box lives.
    EXPECT_EQ(count_effects(EFFECT_AIR_SLASH), 1);

    player.action = ACTION_NONE;
    update_attack_boxes();
    EXPECT_EQ(box.kind, ATTACK_EXPIRED);
}

TEST_F(AttackBoxTest, AirSlashEndedAtOnceStillSpawnsItsEffect) {
    spawn_attack_box(ATTACK_AIR_SLASH, 88, 142, 1);  // player.action is already over
    update_attack_boxes();
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_EXPIRED);
    EXPECT_EQ(count_effects(EFFECT_AIR_SLASH), 1);
}

TEST_F(AttackBoxTest, DiveFollowsThePlayerAndWidensOnLanding) {
    // Set before the first update, since the box lasts only as long as the dive action.
    player.action = ACTION_DIVE;
    spawn_attack_box(ATTACK_DIVE, player.x, player.y, 1);
    update_attack_boxes();
    const AttackBox& box = attack_boxes[0];
    EXPECT_EQ(box.x, 100);
    // The box rides 12 below the player: 150 + 12 here, 180 + 12 = 192 after the move.
    EXPECT_EQ(box.y, 162);
    EXPECT_EQ(box.half_width, 16);

    player.y = 180;
    player.airborne = 0;
    update_attack_boxes();
    EXPECT_EQ(box.y, 192);
    // Clearing airborne widens the box from 16 to 48, yet it stays a live dive until the action
    // ends.
    EXPECT_EQ(box.half_width, 48);
    EXPECT_EQ(box.kind, ATTACK_DIVE);

    player.action = ACTION_NONE;
    update_attack_boxes();
    EXPECT_EQ(box.kind, ATTACK_EXPIRED);
}

TEST_F(AttackBoxTest, SpecialSoundsEveryThirdAndTrailsEverySecondUpdate) {
    // After the first move x is 97.5: the pan offset 62.5 truncates to 62 (pan 20, not 21).
    spawn_attack_box(ATTACK_SPECIAL_M, 94.5, 150, 1);
    camera.view_x = 160;
    int32_t sounds[7];
    int32_t pans[7];
    for (int32_t age = 0; age < 7; ++age) {
        // Cleared before every update, so each recorded request belongs to that update alone.
        test::clear_sound_requests();
        update_attack_boxes();
        sounds[age] = sound_requests[12].requested;
        pans[age] = sound_requests[12].pan;
    }
    const int32_t expected_sounds[7] = {1, 0, 0, 1, 0, 0, 1};
    for (int32_t age = 0; age < 7; ++age) EXPECT_EQ(sounds[age], expected_sounds[age]) << age;
    // Integer division gives 20 here. At age 3 the box has moved four times, to 94.5 + 4 * 3 =
    // 106.5, and the offset 53.5 truncates to 53, giving 17.
    EXPECT_EQ(pans[0], 62 / 3);
    EXPECT_EQ(pans[3], 53 / 3);  // 160 - 106.5
    EXPECT_EQ(attack_boxes[0].x, 94.5 + 7 * 3);
    EXPECT_EQ(count_effects(EFFECT_TRAIL_M), 4);  // ages 0, 2, 4, 6
    ASSERT_EQ(effects[0].kind, EFFECT_TRAIL_M);
    EXPECT_EQ(effects[0].x, 97.5);  // spawned after this update's move
    EXPECT_EQ(effects[0].param, 1);
}

TEST_F(AttackBoxTest, SpecialEndsOnlyStrictlyBeyondTheAreaAroundTheView) {
    struct Case {
        double x, y;
        int32_t facing;
        bool live_at_border;  // after the first update the box sits exactly on the border
    };
    // camera centre (160, 160); a small box moves 4 per update.
    const Case cases[] = {
        {476, 160, 1, true},      // reaches x 480 = centre + 320
        {-156, 160, 0, true},     // reaches x -160 = centre - 320
        {160 - 4, 400, 1, true},  // y exactly centre + 240
        {160 - 4, -80, 1, true},  // y exactly centre - 240
        {160 - 4, 400.5, 1, false}, {160 - 4, -80.5, 1, false},
    };
    for (const Case& c : cases) {
        // The framework runs SetUp once per test, so it is called by hand to give each case an
        // empty table and slot 0 again.
        SetUp();
        spawn_attack_box(ATTACK_SPECIAL_S, c.x, c.y, c.facing);
        update_attack_boxes();
        // A positive kind means the box is live. In the rows starting at 160 - 4 the move ends at
        // the centre x, so y alone decides: 400 is on the border, 400.5 beyond it.
        EXPECT_EQ(attack_boxes[0].kind > 0, c.live_at_border) << c.x << ", " << c.y;
    }
    SetUp();
    spawn_attack_box(ATTACK_SPECIAL_S, 476, 160, 1);
    update_attack_boxes();
    // The first update reaches 480, still on the border; this one reaches 484 and ends the box.
    update_attack_boxes();
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_EXPIRED);
}

}  // namespace
}  // namespace vorlank
