// The ten enemy behaviours, run directly on one enemy or through the enemy update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/core_state.h"
#include "core/scene.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

// Every test starts from a reset world, so the first enemy spawned is enemies[0] and the first
// effect raised is effects[0]. Tests that loop over cases reset again for each one to keep those
// indexes valid.
class BehavioursTest : public ::testing::Test {
protected:
    void SetUp() override { test::reset_game_state(3); }
};

// The cursor is read before the spawn because spawn_enemy fills that slot and then moves it on.
// The result refers to the global table, so it follows later changes to the enemy but must not be
// used after a reset. Facing 0 is left and 1 is right.
Enemy& spawn_at(int32_t type, double x, double y, int32_t facing = 0) {
    int32_t slot = enemy_cursor;
    spawn_enemy(type, x, y, 0.0, 0.0, facing, 0);
    return enemies[slot];
}

int32_t count_effects(int32_t kind) {
    int32_t count = 0;
    for (const Effect& effect : effects) count += effect.kind == kind ? 1 : 0;
    return count;
}

// Names for the two integer flags of run_enemy_behaviour. The flyer and pickup tests pass plain
// zeros instead.
constexpr int32_t GROUND = 0, AIRBORNE = 1;
constexpr int32_t NO_WALL = 0, WALL = 1;

TEST_F(BehavioursTest, WalkerTurnsAtWallsAndFalls) {
    Enemy& e = spawn_at(ENEMY_WALKER, 0, 0, 0);
    // One airborne call adds 0.24 to vy. The behaviour changes speed and facing but does not move
    // a walker, so direct calls can be repeated at one spot.
    run_enemy_behaviour(e, AIRBORNE, NO_WALL, 0.0);
    EXPECT_EQ(e.facing, 0);
    EXPECT_EQ(e.vx, -0.4);
    EXPECT_DOUBLE_EQ(e.vy, 0.24);
    // The turn takes effect within the same call: facing flips and vx already has its new sign.
    run_enemy_behaviour(e, GROUND, WALL, 0.0);
    EXPECT_EQ(e.facing, 1);
    EXPECT_EQ(e.vx, 0.4);
}

TEST_F(BehavioursTest, LandingDustOnlyAfterAFastArrival) {
    struct Case {
        int32_t airborne;
        double vy_before_move;
        int32_t puffs;
    };
    // The limit is inclusive: 1.2 raises dust and 1.19 does not. The 1.04 case is the arrival
    // speed that the other tests use for an enemy standing on the ground, which must stay free of
    // dust.
    for (Case c : {Case{GROUND, 1.2, 2}, Case{GROUND, 1.19, 0}, Case{GROUND, 1.04, 0}, Case{AIRBORNE, 3.0, 0}}) {
        test::reset_game_state(3);
        Enemy& e = spawn_at(ENEMY_WALKER, 50, 10);
        run_enemy_behaviour(e, c.airborne, NO_WALL, c.vy_before_move);
        ASSERT_EQ(count_effects(EFFECT_DUST), c.puffs) << c.vy_before_move;
        if (c.puffs == 0) continue;
        // The two puffs sit at the feet on either side and drift apart.
        EXPECT_EQ(effects[0].x, 46.0);
        EXPECT_EQ(effects[0].y, 18.0);
        EXPECT_EQ(effects[0].param, 1);
        EXPECT_EQ(effects[1].x, 54.0);
        EXPECT_EQ(effects[1].param, 0);
    }
}

TEST_F(BehavioursTest, WalkerStepDustBehindItOnTheSeventhCount) {
    Enemy& e = spawn_at(ENEMY_WALKER, 100, 0, 1);
    // An arrival speed of 1.04 raises no landing dust, so whatever is counted here comes from the
    // step.
    for (int32_t i = 0; i < 6; ++i) run_enemy_behaviour(e, GROUND, NO_WALL, 1.04);
    EXPECT_EQ(count_effects(EFFECT_DUST), 0);
    run_enemy_behaviour(e, GROUND, NO_WALL, 1.04);
    ASSERT_EQ(count_effects(EFFECT_DUST), 1);
    // The walker faces right at x 100, so the dust lies 8 behind it and 8 below its centre.
    EXPECT_EQ(effects[0].x, 92.0);
    EXPECT_EQ(effects[0].y, 8.0);
    EXPECT_EQ(effects[0].param, 0);
    EXPECT_EQ(e.frame, 1);
    // In the air the step raises nothing; the count wraps at 16.
    for (int32_t i = 0; i < 16; ++i) run_enemy_behaviour(e, AIRBORNE, NO_WALL, 0.0);
    EXPECT_EQ(count_effects(EFFECT_DUST), 1);
    // Seven calls on the ground and sixteen in the air make 23, and 23 mod 16 is 7. The count
    // therefore reached the dust step again while airborne, and the dust count above stayed at
    // one.
    EXPECT_EQ(e.counters[0], 7);
}

TEST_F(BehavioursTest, JumpersLeaveTheGroundAtTheirOwnSpeeds) {
    Enemy& hopper = spawn_at(ENEMY_HOPPER, 0, 0);
    run_enemy_behaviour(hopper, GROUND, NO_WALL, 1.04);
    // The hopper takes off at -6.0 and gets the 0.24 of gravity in the same call, giving -5.76.
    // The leaping brute below keeps the full -6.0 on its first call, and the plain brute only
    // falls.
    EXPECT_DOUBLE_EQ(hopper.vy, -5.76);
    run_enemy_behaviour(hopper, AIRBORNE, NO_WALL, -5.76);
    EXPECT_DOUBLE_EQ(hopper.vy, -5.52);
    Enemy& leaper = spawn_at(ENEMY_LEAPING_BRUTE, 0, 0);
    run_enemy_behaviour(leaper, GROUND, NO_WALL, 1.04);
    EXPECT_EQ(leaper.vy, -6.0);
    Enemy& brute = spawn_at(ENEMY_BRUTE_A, 0, 0);
    run_enemy_behaviour(brute, GROUND, NO_WALL, 1.04);
    EXPECT_DOUBLE_EQ(brute.vy, 0.24);
}

TEST_F(BehavioursTest, HomingFlyerSteersTowardThePlayerWithinCaps) {
    player.x = 100;
    player.y = 200;
    // With equal x there is no sideways push, and the facing becomes 0 although the flyer was
    // spawned with 1.
    Enemy& e = spawn_at(ENEMY_HOMING_FLYER, 100, 0, 1);  // directly above
    run_enemy_behaviour(e, 0, 0, 0.0);
    EXPECT_EQ(e.facing, 0);
    EXPECT_EQ(e.vx, 0.0);
    EXPECT_DOUBLE_EQ(e.vy, 0.12);
    e.x = 0;
    // Both speeds start just under the cap. A further 0.12 would take vy to 2.07, so reading
    // exactly 2.0 shows the clamp at work.
    e.vx = 1.99;
    e.vy = 1.95;
    run_enemy_behaviour(e, 0, 0, 0.0);
    EXPECT_EQ(e.facing, 1);
    EXPECT_EQ(e.vx, 2.0);
    EXPECT_EQ(e.vy, 2.0);
    e.x = 300;
    e.vx = -2.0;
    run_enemy_behaviour(e, 0, 0, 0.0);
    EXPECT_EQ(e.vx, -2.0);
}

TEST_F(BehavioursTest, GunnerFiresOncePerCycleInItsFacing) {
    Enemy& gunner = spawn_at(ENEMY_GUNNER, 40, 20, 1);
    std::vector<int32_t> fired_at;
    for (int32_t age = 0; age < 360; ++age) {
        // A direct call does not advance the age, so the loop sets it. The gunner's pose and
        // firing depend on age modulo 180.
        gunner.age = age;
        int32_t cursor = enemy_cursor;
        run_enemy_behaviour(gunner, GROUND, NO_WALL, 1.04);
        // A moved cursor is the sign that a shot was spawned. The shots come at 150 and at 150 +
        // 180 = 330.
        if (enemy_cursor != cursor) fired_at.push_back(age);
        // Standing: flickering frames while braking, then the firing pose.
        int32_t p = age % 180;
        if (p > 90) {
            // Between 91 and 149 the frame changes every four ages: age 100 gives 25 % 2 = 1. From
            // 150 to the end of the cycle it stays at 2.
            EXPECT_EQ(gunner.frame, p < 150 ? (age / 4) % 2 : 2) << age;
        }
    }
    EXPECT_EQ(fired_at, (std::vector<int32_t>{150, 330}));
    // The gunner took slot 0, so its first shot is in slot 1, at the gunner's own position and
    // with its facing.
    const Enemy& shot = enemies[1];
    EXPECT_EQ(shot.type, ENEMY_SHOT);
    EXPECT_EQ(shot.x, 40.0);
    EXPECT_EQ(shot.y, 20.0);
    EXPECT_EQ(shot.facing, 1);
}

// The sheet holds as many frames of a type as its row says (data_files_test); the
// behaviour must step through all of them and never past the last.
TEST_F(BehavioursTest, EachTypeStepsThroughTheFramesOfItsRow) {
    for (int32_t type = ENEMY_TYPE_FIRST; type <= ENEMY_TYPE_LAST; ++type) {
        test::reset_game_state(3);
        Enemy& e = spawn_at(type, 40, 20, 1);
        int32_t highest = 0;
        // Two gunner cycles, standing: every type walks, flies, flickers or waits.
        for (int32_t age = 0; age < 360 && e.type == type; ++age) {
            e.age = age;
            run_enemy_behaviour(e, GROUND, NO_WALL, 1.04);
            EXPECT_GE(e.frame, 0) << enemy_type_row(type).name;
            highest = std::max(highest, e.frame);
        }
        // Frames count from zero, so a highest frame of 2 means a row of three. Equality catches
        // both a frame that is never shown and one past the end.
        EXPECT_EQ(highest + 1, enemy_type_row(type).frames) << enemy_type_row(type).name;
    }
}

TEST_F(BehavioursTest, GunnerWalksThenBrakes) {
    Enemy& gunner = spawn_at(ENEMY_GUNNER, 0, 0, 0);
    // Age 90 is the last walking age of the cycle, so a wall still turns the gunner. From 91 it
    // brakes by 0.01 a call.
    gunner.age = 90;
    run_enemy_behaviour(gunner, GROUND, WALL, 1.04);
    EXPECT_EQ(gunner.facing, 1);
    EXPECT_EQ(gunner.vx, 0.2);
    gunner.age = 91;
    run_enemy_behaviour(gunner, GROUND, WALL, 1.04);  // no turning while standing
    EXPECT_EQ(gunner.facing, 1);
    EXPECT_DOUBLE_EQ(gunner.vx, 0.19);
    // Less than one braking step remains, so the speed must stop at zero and not run on into the
    // opposite direction.
    gunner.vx = 0.005;
    run_enemy_behaviour(gunner, GROUND, NO_WALL, 1.04);
    EXPECT_EQ(gunner.vx, 0.0);
}

TEST_F(BehavioursTest, ShotAcceleratesToItsCap) {
    Enemy& shot = spawn_at(ENEMY_SHOT, 0, 0, 0);
    run_enemy_behaviour(shot, AIRBORNE, NO_WALL, 0.0);
    EXPECT_EQ(shot.vx, -0.02);
    EXPECT_EQ(shot.vy, 0.0);
    // At 0.02 a call the cap is reached after about 100 calls. The other calls show that the speed
    // holds at exactly -2.0, and vy stays 0 because a shot does not fall.
    for (int32_t i = 0; i < 200; ++i) run_enemy_behaviour(shot, AIRBORNE, NO_WALL, 0.0);
    EXPECT_EQ(shot.vx, -2.0);
    EXPECT_EQ(shot.frame, 0);
}

TEST_F(BehavioursTest, BruteHitFromItsLeftTurnsLeftAndIsPushedRight) {
    Enemy& brute = spawn_at(ENEMY_BRUTE_A, 0, 0, 1);
    AttackBox& box = attack_boxes[0];
    box.kind = ATTACK_SLASH;
    // The box strikes toward the right, so the brute turns to face where the blow came from and is
    // thrown the way the blow was going.
    box.facing = 1;
    box.half_width = 4;
    box.half_height = 4;
    // The full update is used so that the hit itself is found by the box test, not set by hand.
    update_enemies();  // no ground: it stays airborne, so no braking
    EXPECT_EQ(brute.facing, 0);
    EXPECT_EQ(brute.vx, 2.0);
    EXPECT_EQ(brute.counters[1], 14);
    EXPECT_EQ(brute.hittable, 0);
    // On the ground a stunned brute slides, slowing by 0.02 a frame.
    brute.hit_from = 0;
    run_enemy_behaviour(brute, GROUND, NO_WALL, 1.04);
    EXPECT_DOUBLE_EQ(brute.vx, 1.98);
    EXPECT_EQ(brute.counters[1], 13);
}

TEST_F(BehavioursTest, BruteCannotBeHitForTenUpdatesAfterAHit) {
    Enemy& brute = spawn_at(ENEMY_BRUTE_A, 0, 0, 1);
    AttackBox& box = attack_boxes[0];
    box.kind = ATTACK_SLASH;
    // Large enough that the brute stays within reach while the hits push it about, so the gaps
    // between hits come from its recovery alone.
    box.half_width = 100;
    box.half_height = 100;
    std::vector<int32_t> hit_updates;
    int32_t hits = 0;
    // The loop also ends when the brute leaves state 0, after which it can no longer be compared
    // with a living one.
    for (int32_t update = 1; update <= 30 && brute.state == 0; ++update) {
        update_enemies();
        if (box.hits != hits) hit_updates.push_back(update);
        hits = box.hits;
    }
    // Hits land eleven updates apart, which leaves ten in between where the overlapping box has no
    // effect.
    EXPECT_EQ(hit_updates, (std::vector<int32_t>{1, 12, 23}));
}

TEST_F(BehavioursTest, BruteIsHeldInsideTheLimitsInForce) {
    struct Case {
        int32_t left, right;
        double x, expected;
    };
    // A limit of -1 means none on that side, while 0 is a real limit: with 0/300 a brute at -3 is
    // put back to 0.
    const Case cases[] = {
        {-1, 100, 105, 100}, {-1, -1, 105, 105}, {50, -1, 40, 50}, {0, 300, -3, 0}, {50, 100, 70, 70},
    };
    for (const Case& c : cases) {
        test::reset_game_state(3);
        // Set after the reset, which would otherwise be free to overwrite them.
        limit_left = c.left;
        limit_right = c.right;
        Enemy& brute = spawn_at(ENEMY_BRUTE_B, c.x, 0, 1);
        run_enemy_behaviour(brute, AIRBORNE, NO_WALL, 0.0);
        EXPECT_EQ(brute.x, c.expected) << c.left << "/" << c.right << " at " << c.x;
    }
}

TEST_F(BehavioursTest, BruteChasesThePlayerUpToFour) {
    player.x = -500;
    Enemy& brute = spawn_at(ENEMY_BRUTE_A, 0, 0, 1);
    run_enemy_behaviour(brute, GROUND, NO_WALL, 1.04);
    EXPECT_EQ(brute.facing, 0);
    EXPECT_EQ(brute.vx, -0.02);
    EXPECT_EQ(brute.hittable, 1);
    // A further 0.02 would give -4.01, so the speed is held at exactly -4.0.
    brute.vx = -3.99;
    run_enemy_behaviour(brute, GROUND, NO_WALL, 1.04);
    EXPECT_EQ(brute.vx, -4.0);
}

TEST_F(BehavioursTest, WaveFlyerRepeatsEvery64Frames) {
    Enemy& e = spawn_at(ENEMY_WAVE_FLYER, 0, 0, 1);
    std::vector<double> vy;
    for (int32_t i = 0; i < 128; ++i) {
        run_enemy_behaviour(e, 0, 0, 0.0);
        EXPECT_EQ(e.vx, 1.2);
        vy.push_back(e.vy);
    }
    // The comparison is exact because each vy is derived from a repeating table position and not
    // from a running sum, which could drift.
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(vy[i], vy[i + 64]) << i;
    // The table's sine at a quarter turn is just below 1, so the peak truncates to 19.
    EXPECT_DOUBLE_EQ(*std::max_element(vy.begin(), vy.end()), 19 * 0.1);
    EXPECT_DOUBLE_EQ(*std::min_element(vy.begin(), vy.end()), -19 * 0.1);
    // These are half a period apart. A wave that repeated every 32 frames would also pass the loop
    // above and is ruled out here.
    EXPECT_NE(vy[0], vy[32]);
    EXPECT_EQ(e.counters[1], 0);
}

TEST_F(BehavioursTest, HeartPickupNeedsAStrictTouchAndAVulnerablePlayer) {
    struct Case {
        double dx, dy;
        int32_t vulnerable;
        bool collected;
    };
    // The pickup needs |dx| < 12 and |dy| < 16, so exactly 12 or -16 misses. In the last case the
    // positions coincide and only the invulnerable player prevents the pickup.
    const Case cases[] = {
        {11.9, 15.9, 1, true}, {-11.9, 0, 1, true}, {12, 0, 1, false}, {0, -16, 1, false}, {0, 0, 0, false},
    };
    for (const Case& c : cases) {
        test::reset_game_state(3);
        camera.view_x = 10;
        Enemy& pickup = spawn_at(ENEMY_HEART_PICKUP, 100, 100);
        player.x = 100 + c.dx;
        player.y = 100 + c.dy;
        player.hearts = 2;
        player.vulnerable = c.vulnerable;
        run_enemy_behaviour(pickup, 0, 0, 0.0);
        // A collected pickup frees its slot by setting its type to 0.
        EXPECT_EQ(pickup.type == 0, c.collected) << c.dx << "," << c.dy;
        EXPECT_EQ(player.hearts, c.collected ? 3 : 2);
        EXPECT_EQ(sound_requests[3].requested, c.collected ? 1 : 0);
        if (c.collected) {
            // The difference is truncated before the division: for player.x 111.9, 10 - 111.9 is
            // -101.9, which becomes -101 and then -33.
            EXPECT_EQ(sound_requests[3].pan, static_cast<int32_t>(10 - player.x) / 3);
        }
        EXPECT_EQ(pickup.x, 100.0);
    }
}

}  // namespace
}  // namespace vorlank
