// Effects: spawning by kind, and each kind's motion, animation and fading per update.
#include "world/effects/effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/random.h"
#include "support/test_support.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

class EffectsTest : public ::testing::Test {
protected:
    // The fixed seed makes effects that draw random numbers repeat from run to run.
    void SetUp() override { test::reset_game_state(3); }

    // Spawns into slot 0 and returns it.
    static Effect& spawn(int32_t kind, double vx, double vy, int32_t param = 0, int32_t angle = 0) {
        // A spawn whose cursor slot is live is dropped, so slot 0 must be free when this is
        // called. The returned reference is the slot itself and shows later updates.
        effect_cursor = 0;
        spawn_effect(kind, 100, 50, vx, vy, param, angle);
        return effects[0];
    }

    // Updates until the effect is freed; returns the number of updates taken.
    static int32_t updates_until_free(const Effect& effect, int32_t limit = 1000) {
        int32_t n = 0;
        // The limit keeps an effect that is not freed from hanging the test; the count returned is
        // then the limit, which fails the caller's comparison.
        while (effect.kind != 0 && n < limit) {
            update_effects();
            ++n;
        }
        return n;
    }
};

TEST_F(EffectsTest, SourceRectangleByKind) {
    struct Case {
        int32_t kind;
        int32_t u, v, w, h;
    };
    // Digit cells are 16 by 24, eight to a row starting at v 208. The parameter 11 passed below
    // falls in column 3, row 1, hence u 48 and v 232.
    const Case cases[] = {
        {EFFECT_DUST, 0, 0, 8, 8},
        {EFFECT_SLASH, 0, 8, 32, 32},
        {EFFECT_SPARK, 0, 40, 16, 16},
        {EFFECT_AIR_SLASH, 32, 8, 32, 32},
        {EFFECT_TRAIL_S, 0, 56, 32, 32},
        {EFFECT_TRAIL_M, 0, 88, 48, 48},
        {EFFECT_TRAIL_L, 0, 136, 64, 64},
        {EFFECT_BONUS_STAR, 16, 40, 16, 16},
        {EFFECT_SPARKLE, 64, 0, 8, 8},
        {EFFECT_APPEAR_1, 64, 8, 16, 16},
        {EFFECT_APPEAR_2, 80, 8, 16, 16},
        {EFFECT_APPEAR_3, 96, 8, 16, 16},
        {EFFECT_DIGIT, 16 * 3, 208 + 24, 16, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Effect& effect = spawn(c.kind, 1, 1, 11, 0);
        EXPECT_EQ(effect.kind, c.kind);
        EXPECT_EQ(effect.alpha, 255);
        EXPECT_EQ(effect.age, 0);
        EXPECT_EQ(effect.frame, 0);
        EXPECT_EQ(effect.sprite_u, c.u);
        EXPECT_EQ(effect.sprite_v, c.v);
        EXPECT_EQ(effect.sprite_w, c.w);
        EXPECT_EQ(effect.sprite_h, c.h);
        // Frees slot 0, or the next case's spawn would be dropped and this effect checked again.
        effects[0].kind = 0;
    }
}

TEST_F(EffectsTest, DustFrictionStopsIt) {
    Effect& slow = spawn(EFFECT_DUST, 0.1, 0);
    update_effects();
    // The full 0.1 is added to x although the speed is 0 afterwards: the move comes before
    // friction.
    EXPECT_DOUBLE_EQ(slow.x, 100.1);
    EXPECT_DOUBLE_EQ(slow.vx, 0);

    // The slow dust is still live in slot 0, so the table is cleared to let the second spawn in.
    clear_effects();
    Effect& fast = spawn(EFFECT_DUST, -0.8, 0);
    for (int32_t i = 0; i < 12; ++i) update_effects();
    // After 12 updates more than 0.06 of leftward speed remains; the 13th ends at exactly 0, so
    // the dust neither creeps on nor reverses.
    EXPECT_LT(fast.vx, -0.06);
    update_effects();
    EXPECT_DOUBLE_EQ(fast.vx, 0);
}

TEST_F(EffectsTest, DustFramesAndLife) {
    const Effect& dust = spawn(EFFECT_DUST, 0, 0);
    std::vector<int32_t> frames;
    while (dust.kind != 0 && frames.size() < 100) {
        update_effects();
        // Entry 0 is the frame after the first update, and the last entry comes from the update
        // that frees the slot.
        frames.push_back(dust.frame);
    }
    // The 42nd update leaves alpha at 255 - 252 = 3, still visible, so one more is needed.
    ASSERT_EQ(frames.size(), 43u);  // 255 - 43 * 6 = -3
    for (size_t age = 0; age < frames.size(); ++age) {
        // The first three frames last five updates each; frame 3 then holds until the end.
        const int32_t expected = age < 5 ? 0 : age < 10 ? 1 : age < 15 ? 2 : 3;
        EXPECT_EQ(frames[age], expected) << "age " << age;
    }
}

// The slot is free after its 16th update, yet that update still ran to the end.
TEST_F(EffectsTest, SlashFadesOutIn16) {
    const Effect& slash = spawn(EFFECT_SLASH, 0.4, 0, 1);
    for (int32_t i = 1; i <= 15; ++i) {
        update_effects();
        ASSERT_EQ(slash.alpha, 255 - 16 * i);
        ASSERT_EQ(slash.kind, EFFECT_SLASH);
    }
    EXPECT_EQ(slash.alpha, 15);
    update_effects();
    EXPECT_EQ(slash.kind, 0);
    // Alpha is left below zero, not clamped, when the slot is freed.
    EXPECT_EQ(slash.alpha, -1);
    EXPECT_EQ(slash.age, 16);
    // Sixteen moves of 0.4 include the one in the freeing update. The tolerance covers the
    // rounding of repeated addition.
    EXPECT_NEAR(slash.x, 100 + 16 * 0.4, 1e-9);

    update_effects();
    EXPECT_EQ(slash.age, 16);  // a free slot is not updated
}

TEST_F(EffectsTest, LifeByKind) {
    struct Case {
        int32_t kind;
        int32_t life;
    };
    // A life is the number of updates until alpha drops below zero: 255 - 32 * 8 = -1 for the
    // spark. The digit holds 255 for 30 updates and then loses 8 each, giving 30 + 32 = 62.
    const Case cases[] = {
        {EFFECT_SPARK, 32},   {EFFECT_AIR_SLASH, 16}, {EFFECT_TRAIL_L, 16},
        {EFFECT_SPARKLE, 32}, {EFFECT_APPEAR_2, 16},  {EFFECT_DIGIT, 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const Effect& effect = spawn(c.kind, 0, 1);
        // Running each effect until it is freed also empties slot 0 for the next case.
        EXPECT_EQ(updates_until_free(effect), c.life);
    }
}

TEST_F(EffectsTest, SparkVelocityFollowsItsSlowingSpeed) {
    // For a spark the two velocity arguments mean direction and speed: 0.0 is the table angle kept
    // in aux, 5.5 the speed. The velocity uses the speed truncated to 5.
    const Effect& spark = spawn(EFFECT_SPARK, 0.0, 5.5, 1, 0);
    EXPECT_EQ(spark.aux, 0);
    EXPECT_DOUBLE_EQ(spark.speed, 5.5);
    EXPECT_DOUBLE_EQ(spark.vx, 5);
    EXPECT_DOUBLE_EQ(spark.vy, 0);

    // Each update moves by the old velocity, sets the new one from the current speed, then slows
    // that speed by 0.96. The fourth update still moves 5 to reach 120, then truncates 5.5 *
    // 0.96^3 = 4.87 to 4.
    const double expected_vx[] = {5, 5, 5, 4};
    const double expected_x[] = {105, 110, 115, 120};
    for (int32_t i = 0; i < 4; ++i) {
        update_effects();
        EXPECT_DOUBLE_EQ(spark.vx, expected_vx[i]) << "update " << i + 1;
        EXPECT_DOUBLE_EQ(spark.x, expected_x[i]) << "update " << i + 1;
        EXPECT_EQ(spark.angle, 6 * (i + 1));
        EXPECT_EQ(spark.alpha, 255 - 8 * (i + 1));
    }
    EXPECT_NEAR(spark.speed, 5.5 * 0.96 * 0.96 * 0.96 * 0.96, 1e-12);
}

TEST_F(EffectsTest, SparkDirectionAndSpinSense) {
    const Effect& down = spawn(EFFECT_SPARK, 64.0, 5.0, 0, 3);
    EXPECT_EQ(down.aux, 64);
    EXPECT_DOUBLE_EQ(down.vx, 0);
    EXPECT_DOUBLE_EQ(down.vy, 4);  // the table's sine at 64 is just under 1
    update_effects();
    // 3 - 6 = -3, which wraps within 256 steps to 253.
    EXPECT_EQ(down.angle, 253);  // spins backward for param 0 and wraps
}

TEST_F(EffectsTest, TrailTakesARandomAngle) {
    seed_random(9);
    // Predicts the spawn's angle by drawing from the same seed; this holds as long as the angle is
    // the first number the spawn draws.
    const int32_t expected = random_int() % 256;
    // If the prediction happened to be 100, the test could not tell a random angle from the one
    // passed in.
    ASSERT_NE(expected, 100);
    seed_random(9);
    const Effect& trail = spawn(EFFECT_TRAIL_M, 0, 0, 0, 100);
    EXPECT_EQ(trail.angle, expected);
    update_effects();
    EXPECT_EQ(trail.frame, 0);
    update_effects();
    // The frame advances on the second update, not the first.
    EXPECT_EQ(trail.frame, 1);
}

TEST_F(EffectsTest, DigitBlinksBetweenTwoRows) {
    const Effect& digit = spawn(EFFECT_DIGIT, 0, -1, 9, 0);
    EXPECT_EQ(digit.aux, 9);
    EXPECT_EQ(digit.param, 0);
    EXPECT_EQ(digit.sprite_u, 16);
    EXPECT_EQ(digit.sprite_v, 232);
    // Each row shows for two updates. The second set lies 48 texels lower, two digit rows of 24,
    // so 232 alternates with 280.
    const int32_t rows[] = {232, 232, 280, 280, 232, 232, 280};
    for (int32_t row : rows) {
        update_effects();
        EXPECT_EQ(digit.sprite_u, 16);
        EXPECT_EQ(digit.sprite_v, row) << "age " << digit.age;
    }
    while (digit.age < 30) update_effects();
    EXPECT_EQ(digit.alpha, 255);
    update_effects();
    // The fade starts with update 31, taking 8 per update.
    EXPECT_EQ(digit.alpha, 247);
}

TEST_F(EffectsTest, BonusStarClosesInThenFalls) {
    player.x = 500;
    player.y = 300;
    player.autopilot = AUTOPILOT_ARMING;
    player.autopilot_timer = 0;
    const Effect& star = spawn(EFFECT_BONUS_STAR, 0, 0);
    // Places the star up and to the right of the player; the approach keeps that side and takes
    // the distance from the timer.
    effects[0].x = 820;
    effects[0].y = -20;
    update_effects();
    // At timer 0 the distance is 15 * 24 = 360 on each axis, so the star jumps from 820 to 860
    // instead of moving by a velocity.
    EXPECT_DOUBLE_EQ(star.x, 860);
    EXPECT_DOUBLE_EQ(star.y, -60);
    EXPECT_EQ(star.angle, 8);
    for (int32_t timer = 1; timer <= 15; ++timer) {
        player.autopilot_timer = timer;
        update_effects();
        EXPECT_DOUBLE_EQ(star.x, 500 + (15 - timer) * 24);
        EXPECT_DOUBLE_EQ(star.y, 300 - (15 - timer) * 24);
        EXPECT_EQ(star.alpha, 255);
    }
    // Sitting on the player, sign 0 keeps it there.
    update_effects();
    EXPECT_DOUBLE_EQ(star.x, 500);

    player.autopilot = AUTOPILOT_FLYING;
    update_effects();
    // Gravity is added after the move, so y is still 300 here and reaches 300.24 one update later.
    EXPECT_DOUBLE_EQ(star.vy, 0.24);
    EXPECT_EQ(star.alpha, 249);
    update_effects();
    EXPECT_DOUBLE_EQ(star.y, 300.24);
    EXPECT_DOUBLE_EQ(star.vy, 0.48);
    // Two updates of 6 have left alpha at 243; 40 more leave 3, and the 41st goes below zero.
    EXPECT_EQ(updates_until_free(star), 41);
}

TEST_F(EffectsTest, FullTableDropsEverySpawn) {
    for (int32_t i = 0; i < EFFECT_SLOTS; ++i) spawn_effect(EFFECT_DUST, i, 0, 0, 0, 0, 0);
    // Exactly one spawn per slot brings the cursor back round to 0, which now holds live dust.
    EXPECT_EQ(effect_cursor, 0);
    spawn_effect(EFFECT_SPARK, 9999, 0, 10, 5, 1, 0);
    EXPECT_EQ(effects[0].kind, EFFECT_DUST);
    EXPECT_DOUBLE_EQ(effects[0].x, 0);
    // The dropped spark still moved the cursor on by one, while slot 0 kept its first occupant.
    EXPECT_EQ(effect_cursor, 1);

    clear_effects();
    EXPECT_EQ(effect_cursor, 0);
    for (const Effect& effect : effects) ASSERT_EQ(effect.kind, 0);
}

}  // namespace
}  // namespace vorlank
