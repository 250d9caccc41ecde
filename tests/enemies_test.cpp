// Enemy table, spawning and the per-frame update: touch, hits, score, combo, knock-out
// and removal.
#include "world/enemies/enemies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "platform/draw.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

// Drives the enemy table through update_enemies with hand-placed enemies, attack boxes and player
// values, then reads the outcome from shared globals: score, gauge, hearts, effects, sound
// requests and hit_stop. The helpers return references into the live tables, so one enemy or box
// can be followed across updates. Update order matters: lower enemy slots are handled first, and
// the boxes that strike an enemy are applied in slot order. Globals are reset before each test,
// and several case loops reset them again so that score and counters do not leak between cases.
class EnemiesTest : public ::testing::Test {
protected:
    void SetUp() override { test::reset_game_state(7); }
};

// Gives a reference to the slot the spawn was aimed at. If that slot was live the spawn is dropped
// and the reference is to the earlier occupant, so callers rely on a free cursor slot.
Enemy& spawn_at(int32_t type, double x, double y, int32_t facing = 0, int32_t appear_mode = 0) {
    // Read first, because spawn_enemy advances the cursor.
    int32_t slot = enemy_cursor;
    spawn_enemy(type, x, y, 0.0, 0.0, facing, appear_mode);
    return enemies[slot];
}

AttackBox& place_box(int32_t slot, int32_t kind, double x, double y, int32_t half_width, int32_t half_height,
                     int32_t facing = 1) {
    AttackBox& box = attack_boxes[slot];
    box = AttackBox{};
    box.kind = kind;
    box.x = x;
    box.y = y;
    box.half_width = half_width;
    box.half_height = half_height;
    box.facing = facing;
    return box;
}

// Collects pointers in slot order. On a table that started empty and has not wrapped, this is also
// spawn order, which lets tests index the digits by hit.
std::vector<const Effect*> effects_of(int32_t kind) {
    std::vector<const Effect*> found;
    for (const Effect& effect : effects) {
        if (effect.kind == kind) found.push_back(&effect);
    }
    return found;
}

// A digit effect keeps its glyph in aux, so the list reads as the numbers shown, a two-digit
// number giving two entries.
std::vector<int32_t> digit_glyphs() {
    std::vector<int32_t> glyphs;
    for (const Effect* effect : effects_of(EFFECT_DIGIT)) glyphs.push_back(effect->aux);
    return glyphs;
}

TEST_F(EnemiesTest, SpawnLooksOnlyAtTheCursorSlotAndAlwaysAdvances) {
    // Fills the table exactly once, which brings the cursor back to slot 0 with all slots live.
    for (int32_t i = 0; i < ENEMY_SLOTS; ++i) spawn_enemy(ENEMY_WALKER, i, 0, 0, 0, 0, 0);
    EXPECT_EQ(enemy_cursor, 0);
    // Full table: dropped, cursor still moves.
    spawn_enemy(ENEMY_GUNNER, 5, 5, 0, 0, 0, 0);
    EXPECT_EQ(enemy_cursor, 1);
    EXPECT_EQ(enemies[0].type, ENEMY_WALKER);
    // A free slot elsewhere does not help a spawn whose cursor slot is live.
    enemies[200].type = 0;
    // The cursor is at 1 here and slot 1 is live, so the spawn is lost although slot 200 is free.
    spawn_enemy(ENEMY_GUNNER, 5, 5, 0, 0, 0, 0);
    EXPECT_EQ(enemies[1].type, ENEMY_WALKER);
    EXPECT_EQ(enemies[200].type, 0);
    // Once slot 0 is freed, the 257th-from-empty spawn into it succeeds after wrapping.
    enemies[0].type = 0;
    // Moves the cursor by hand instead of spawning all the way round.
    enemy_cursor = 0;
    spawn_enemy(ENEMY_GUNNER, 5, 5, 0, 0, 0, 0);
    EXPECT_EQ(enemies[0].type, ENEMY_GUNNER);
    EXPECT_EQ(enemies[0].x, 5.0);
}

TEST_F(EnemiesTest, SpawnResetsTheSlotFromAPreviousOccupant) {
    // The type stays 0, so the slot counts as free while its other fields hold leftovers, as after
    // a removal. A spawn that skipped any of the fields checked below would pass them on to the
    // new enemy.
    Enemy& old = enemies[0];
    old.age = 90;
    old.spin = 33;
    old.state = 1;
    old.counters[1] = 4;
    old.work_values[15] = 2.5;
    old.alpha = 12;
    old.hittable = 0;
    spawn_enemy(ENEMY_BRUTE_A, 10, 20, 1.5, -2.5, 1, 0);
    const Enemy& e = enemies[0];
    EXPECT_EQ(e.type, ENEMY_BRUTE_A);
    EXPECT_EQ(e.vx, 1.5);
    EXPECT_EQ(e.vy, -2.5);
    EXPECT_EQ(e.facing, 1);
    EXPECT_EQ(e.age, 0);
    EXPECT_EQ(e.spin, 0);
    EXPECT_EQ(e.state, 0);
    EXPECT_EQ(e.counters[1], 0);
    EXPECT_EQ(e.work_values[15], 0.0);
    EXPECT_EQ(e.alpha, 255);
    EXPECT_EQ(e.hittable, 1);
    // Hit points come from the type, not from a spawn argument.
    EXPECT_EQ(e.hit_points, 5);
    EXPECT_EQ(e.horizontal_despawn, 0);
}

TEST_F(EnemiesTest, AppearModeKeepsItsTwoLowBits) {
    struct Case {
        int32_t argument, stored, alpha;
    };
    // The mode is the argument modulo 4, so 4 becomes 0 and 5 becomes 1. A nonzero mode starts at
    // alpha 0 because the enemy has yet to fade in.
    for (Case c : {Case{0, 0, 255}, Case{3, 3, 0}, Case{4, 0, 255}, Case{5, 1, 0}}) {
        Enemy& e = spawn_at(ENEMY_WALKER, 0, 0, 0, c.argument);
        EXPECT_EQ(e.appear_mode, c.stored) << c.argument;
        EXPECT_EQ(e.alpha, c.alpha) << c.argument;
    }
}

TEST_F(EnemiesTest, TypesWithoutARowAreDroppedButAdvanceTheCursor) {
    for (int32_t type : {0, 11, -1}) {
        int32_t slot = enemy_cursor;
        // A marker value: if it is still there after the spawn, the slot was not written.
        enemies[slot].x = 77.0;
        spawn_enemy(type, 1, 2, 0, 0, 0, 0);
        EXPECT_EQ(enemies[slot].type, 0) << type;
        EXPECT_EQ(enemies[slot].x, 77.0) << type;
        EXPECT_EQ(enemy_cursor, slot + 1) << type;
    }
}

TEST_F(EnemiesTest, ClearTouchesOnlyTypeAndCursor) {
    spawn_at(ENEMY_WALKER, 12, 34);
    spawn_at(ENEMY_GUNNER, 56, 78);
    live_enemy_count = 5;
    clear_enemies();
    EXPECT_EQ(enemy_cursor, 0);
    EXPECT_EQ(enemies[0].type, 0);
    EXPECT_EQ(enemies[1].type, 0);
    // Old coordinates survive a clear, so a slot's other fields mean nothing while its type is 0.
    EXPECT_EQ(enemies[1].x, 56.0);
    // The count is left as it was; update_enemies makes it afresh.
    EXPECT_EQ(live_enemy_count, 5);
}

TEST_F(EnemiesTest, OneBoxThroughThreeEnemiesScoresUpwardsWithComboDigits) {
    for (int32_t i = 0; i < 3; ++i) spawn_at(ENEMY_WALKER, 10.0 * i, 0);
    AttackBox& box = place_box(0, ATTACK_SLASH, 10, 0, 40, 20);
    update_enemies();
    // A hit is worth 500 plus 250 for each earlier hit by the same box, and the slots are taken in
    // order.
    EXPECT_EQ(score, 500 + 750 + 1000);
    EXPECT_EQ(box.hits, 3);
    // The first hit shows no number; digits start with the second.
    EXPECT_EQ(digit_glyphs(), (std::vector<int32_t>{2, 3}));
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(enemies[i].state, 1) << i;
    EXPECT_EQ(player.gauge, 3);
    // Set to 6, not added up, so three hits in one update pause no longer than one.
    EXPECT_EQ(hit_stop, 6);
    // Six sparks for each of the three hits.
    EXPECT_EQ(effects_of(EFFECT_SPARK).size(), 18u);
    // Enemies knocked out in this update are already left out of the count.
    EXPECT_EQ(live_enemy_count, 0);
    // The digit sits above the middle between box and enemy: ((10 + 20) / 2, 0 - 12).
    const Effect* third = effects_of(EFFECT_DIGIT)[1];
    EXPECT_EQ(third->x, 15.0);
    EXPECT_EQ(third->y, -12.0);
}

TEST_F(EnemiesTest, TenthHitShowsTwoDigitsAroundTheMiddle) {
    // All ten share one spot, so a single box reaches combo 10 within one update.
    for (int32_t i = 0; i < 10; ++i) spawn_at(ENEMY_WALKER, 0, 0);
    place_box(0, ATTACK_SLASH, 0, 0, 8, 8);
    update_enemies();
    std::vector<const Effect*> digits = effects_of(EFFECT_DIGIT);
    ASSERT_EQ(digits.size(), 10u);  // one each for hits 2..9, two for hit 10
    EXPECT_EQ(digits[8]->aux, 1);
    // A two-digit number is split around the middle, tens 8 to the left and ones 8 to the right.
    EXPECT_EQ(digits[8]->x, -8.0);
    EXPECT_EQ(digits[9]->aux, 0);
    EXPECT_EQ(digits[9]->x, 8.0);
}

TEST_F(EnemiesTest, HitScoreByBoxHitsAndKind) {
    struct Case {
        int32_t kind, hits_before, score, hits_after, gauge, drop_counter;
    };
    const Case cases[] = {
        {ATTACK_SLASH, 0, 500, 1, 1, 1},
        {ATTACK_DIVE, 98, 25000, 99, 1, 1},
        {ATTACK_SLASH, 99, 25000, 99, 1, 1},  // hits stop at 99
        {ATTACK_SPECIAL_S, 0, 600, 1, 0, 0},
        {ATTACK_SPECIAL_M, 0, 700, 1, 0, 0},  // special: bonus, no gauge, no heart count
        {ATTACK_SPECIAL_L, 99, 25300, 99, 0, 0},
    };
    for (const Case& c : cases) {
        test::reset_game_state(7);
        spawn_at(ENEMY_HOPPER, 0, 0);
        place_box(3, c.kind, 0, 0, 4, 4).hits = c.hits_before;
        update_enemies();
        EXPECT_EQ(score, c.score) << c.kind << "/" << c.hits_before;
        EXPECT_EQ(attack_boxes[3].hits, c.hits_after) << c.kind;
        EXPECT_EQ(player.gauge, c.gauge) << c.kind;
        EXPECT_EQ(player.heart_drop_counter, c.drop_counter) << c.kind;
    }
}

TEST_F(EnemiesTest, ScoreStopsAtTheLargestInt32) {
    // The hit below is worth 500 + 300 = 800, which would pass the limit by 700 if it were simply
    // added.
    score = std::numeric_limits<int32_t>::max() - 100;
    spawn_at(ENEMY_WALKER, 0, 0);
    place_box(0, ATTACK_SPECIAL_L, 0, 0, 4, 4);
    update_enemies();
    EXPECT_EQ(score, std::numeric_limits<int32_t>::max());
}

TEST_F(EnemiesTest, TwoBoxesOnAOneHitEnemyBothHit) {
    Enemy& e = spawn_at(ENEMY_WALKER, 0, 0);
    place_box(0, ATTACK_SLASH, 0, 0, 4, 4, 1);
    // The knock-out by box 0 does not shield the enemy from box 1 in the same update. Each box
    // keeps its own hits, so both score a first hit of 500, and hit points go from 1 to -1.
    place_box(1, ATTACK_SLASH, 0, 0, 4, 4, 0);
    update_enemies();
    EXPECT_EQ(score, 1000);
    EXPECT_EQ(e.hit_points, -1);
    EXPECT_EQ(player.heart_drop_counter, 2);
    // The second box (facing left) decides the flight.
    EXPECT_EQ(e.facing, 1);
    EXPECT_LT(e.vx, 0.0);
}

TEST_F(EnemiesTest, KnockOutFliesAwayFromTheAttacker) {
    // The launch speed is random, so a range of seeds is tried and only the bounds are checked.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        test::reset_game_state(seed);
        // Spawned facing right, so that the turn towards the attacker shows as a change to 0.
        Enemy& e = spawn_at(ENEMY_WALKER, 0, 0, 1);
        place_box(0, ATTACK_SLASH, 0, 0, 4, 4, 1);
        update_enemies();
        EXPECT_EQ(e.state, 1);
        EXPECT_EQ(e.facing, 0);
        EXPECT_GE(e.vx, 2.1 - 1e-9);
        EXPECT_LE(e.vx, 6.0 + 1e-9);
        EXPECT_GE(e.vy, -7.9 - 1e-9);
        EXPECT_LE(e.vy, -4.0 + 1e-9);
    }
}

TEST_F(EnemiesTest, KnockedOutEnemyFallsAndSpins) {
    Enemy& e = spawn_at(ENEMY_WALKER, 0, 0, 1);
    // Sets the knocked-out state directly, which gives a known velocity instead of the random
    // launch.
    e.state = 1;
    e.vx = 3.0;
    e.vy = -5.0;
    place_box(0, ATTACK_SLASH, 0, 0, 50, 50);  // a knocked-out enemy cannot be hit
    update_enemies();
    EXPECT_EQ(e.x, 3.0);
    EXPECT_EQ(e.y, -5.0);
    // The position moves by the old velocity, then gravity adds 0.4.
    EXPECT_DOUBLE_EQ(e.vy, -4.6);
    // Facing right, spin goes back by 16 per update and wraps: 0 - 16 becomes 240.
    EXPECT_EQ(e.spin, 240);
    EXPECT_EQ(e.age, 1);
    EXPECT_EQ(score, 0);
    e.facing = 0;
    // Facing left, spin goes forward: 250 + 16 = 266 wraps to 10.
    e.spin = 250;
    update_enemies();
    EXPECT_EQ(e.spin, 10);
}

TEST_F(EnemiesTest, RemovalBoundsByPhaseAndSize) {
    struct Case {
        int32_t type, state, appear_mode;
        double x, y;
        bool removed;
    };
    const Case cases[] = {
        {ENEMY_BRUTE_A, 1, 0, 300, 0, false},  // large ones leave sideways only at 320
        {ENEMY_BRUTE_A, 1, 0, 321, 0, true},       {ENEMY_BRUTE_A, 0, 0, 1000, 0, false},  // and never while active
        {ENEMY_WALKER, 1, 0, 241, 0, true},                                                // small ones already at 240
        {ENEMY_WALKER, 1, 0, -239, 0, false},      {ENEMY_WAVE_FLYER, 0, 0, -240.5, 0, true},
        {ENEMY_WALKER, 0, 1, 0, 240.5, true},  // below the view in any phase
        {ENEMY_WAVE_FLYER, 0, 0, 0, -240.5, true},
    };
    for (const Case& c : cases) {
        test::reset_game_state(7);
        camera.x = 0;
        camera.y = 0;
        Enemy& e = spawn_at(c.type, c.x, c.y, 0, c.appear_mode);
        e.state = c.state;
        update_enemies();
        EXPECT_EQ(e.type == 0, c.removed) << c.type << " at " << c.x << "," << c.y;
    }
}

TEST_F(EnemiesTest, TouchBoundsAreInclusive) {
    struct Case {
        double dx, dy;
        bool touches;
    };
    // A walker is 8 by 12 half; the player adds 8 and 12.
    const Case cases[] = {
        {16, 24, true},
        {-16, -24, true},
        {16.001, 0, false},
        {0, -24.001, false},
    };
    for (const Case& c : cases) {
        test::reset_game_state(7);
        spawn_at(ENEMY_WALKER, 100, 50);
        player.x = 100 + c.dx;
        player.y = 50 + c.dy;
        player.hearts = 3;
        player.vulnerable = 1;
        update_enemies();
        EXPECT_EQ(player.hearts, c.touches ? 2 : 3) << c.dx << "," << c.dy;
        EXPECT_EQ(sound_requests[1].requested, c.touches ? 1 : 0);
    }
}

TEST_F(EnemiesTest, TouchThrowsThePlayerAwayFromTheLowerSlot) {
    camera.view_x = 40;
    spawn_at(ENEMY_WALKER, 110, 0);  // slot 0, right of the player
    spawn_at(ENEMY_WALKER, 90, 0);   // slot 1, left of the player
    player.x = 100;
    player.hearts = 2;
    player.vulnerable = 1;
    // Both walkers overlap the player, but slot 0 goes first and its touch clears vulnerable, so
    // slot 1 finds nothing to hurt. One heart is lost, and the push is to the left, away from slot
    // 0.
    update_enemies();
    EXPECT_EQ(player.hearts, 1);
    EXPECT_EQ(player.hurt_timer, 15);
    EXPECT_EQ(player.vulnerable, 0);
    EXPECT_EQ(player.facing, 1);
    EXPECT_EQ(player.vx, -1.2);
    EXPECT_EQ(player.vy, -2.4);
    // Pan is a third of the view position minus the player's x, here -20.
    EXPECT_EQ(sound_requests[1].pan, (40 - 100) / 3);
    EXPECT_EQ(enemies[0].x, 110.0);  // the enemy is not changed by the touch
}

TEST_F(EnemiesTest, NoTouchWhilePlayerInvulnerableOrOnHeartPickup) {
    spawn_at(ENEMY_WALKER, 0, 0);
    spawn_at(ENEMY_HEART_PICKUP, 50, 0);
    player.hearts = 2;
    player.vulnerable = 0;
    update_enemies();
    EXPECT_EQ(player.hearts, 2);
    // A pickup exactly on the player never hurts and cannot be hit.
    player.x = 50;
    player.vulnerable = 1;
    // Removes the walker so that any change below can only come from the pickup.
    enemies[0].type = 0;
    // Covers the pickup, to show that a box passes through it without score or hit pause.
    place_box(0, ATTACK_SLASH, 50, 0, 40, 40);
    update_enemies();
    EXPECT_EQ(player.hearts, 3);  // collected instead
    EXPECT_EQ(player.hurt_timer, 0);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(hit_stop, 0);
}

TEST_F(EnemiesTest, FadeInTakes43UpdatesAndCountsThroughout) {
    Enemy& e = spawn_at(ENEMY_WALKER, 0, 0, 0, 1);
    // Gives the walker a speed, so that staying at x 0 proves that fading enemies are not moved.
    e.vx = 1.0;
    spawn_at(ENEMY_SHOT, 30, 0, 0, 2);  // counted while fading although it never counts later
    place_box(0, ATTACK_SLASH, 0, 0, 50, 50);
    player.vulnerable = 1;
    player.hearts = 3;
    std::vector<int32_t> alphas;
    for (int32_t frame = 1; frame <= 43; ++frame) {
        update_enemies();
        alphas.push_back(e.alpha);
        EXPECT_EQ(live_enemy_count, 2) << frame;
    }
    EXPECT_EQ(alphas.front(), 6);
    EXPECT_EQ(alphas[41], 252);
    // Alpha rises by 6 per update: 42 updates give 252, and the 43rd would give 258, so it stops
    // at 255 and the fade ends.
    EXPECT_EQ(alphas[42], 255);
    EXPECT_EQ(e.appear_mode, 0);
    EXPECT_EQ(e.x, 0.0);          // no move,
    EXPECT_EQ(player.hearts, 3);  // no touch,
    EXPECT_EQ(score, 0);          // no hit while fading
    // The sparkle kind follows the appear mode: mode 1 for the walker, mode 2 for the shot.
    EXPECT_EQ(effects_of(EFFECT_APPEAR_1).size(), 5u);
    EXPECT_EQ(effects_of(EFFECT_APPEAR_2).size(), 5u);
    for (const Effect* sparkle : effects_of(EFFECT_APPEAR_1)) {
        EXPECT_LE(std::abs(sparkle->x), 8.0);
        EXPECT_LE(std::abs(sparkle->y), 8.0);
    }
    update_enemies();  // active now: the box hits
    EXPECT_GT(score, 0);
}

TEST_F(EnemiesTest, SeventhOrdinaryKnockOutDropsAHeart) {
    player.hearts = 2;
    for (int32_t i = 0; i < 7; ++i) spawn_at(ENEMY_WALKER, 10.0 * i, 0);
    // Spans x -30 to 90, so all seven fall in one update and the counter goes from 0 to 7 in a
    // single pass.
    place_box(0, ATTACK_SLASH, 30, 0, 60, 20);
    update_enemies();
    // The seventh knock-out sets the counter back to 0.
    EXPECT_EQ(player.heart_drop_counter, 0);
    // The pickup goes through the normal spawn cursor, which stood at slot 7 after seven walkers,
    // and appears where the seventh enemy was.
    ASSERT_EQ(enemies[7].type, ENEMY_HEART_PICKUP);
    EXPECT_EQ(enemies[7].x, 60.0);
    EXPECT_EQ(enemies[7].vx, 0.0);
}

TEST_F(EnemiesTest, SpecialKnockOutsNeverDropAHeart) {
    player.hearts = 2;
    // One short of a drop, so an ordinary knock-out here would have released a heart.
    player.heart_drop_counter = 6;
    spawn_at(ENEMY_WALKER, 0, 0);
    place_box(0, ATTACK_SPECIAL_M, 0, 0, 20, 20);
    update_enemies();
    EXPECT_EQ(player.heart_drop_counter, 6);
    EXPECT_EQ(enemies[1].type, 0);
}

TEST_F(EnemiesTest, ShotIsKnockedOutWithoutScoreButFeedsGaugeAndHeartCount) {
    camera.view_x = 90;
    Enemy& shot = spawn_at(ENEMY_SHOT, 0, 0);
    place_box(0, ATTACK_SLASH, 0, 0, 4, 4);
    update_enemies();
    EXPECT_EQ(shot.state, 1);
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(digit_glyphs().empty());
    // The box's combo does not grow, so a shot does not raise the value of later hits either.
    EXPECT_EQ(attack_boxes[0].hits, 0);
    EXPECT_EQ(player.gauge, 1);
    EXPECT_EQ(player.heart_drop_counter, 1);
    EXPECT_EQ(sound_requests[6].requested, 1);
    EXPECT_EQ(sound_requests[6].pan, 90 / 3);
    EXPECT_EQ(hit_stop, 6);
}

TEST_F(EnemiesTest, LargeEnemyTakesFiveScoringHits) {
    Enemy& brute = spawn_at(ENEMY_BRUTE_B, 0, 0);
    int32_t previous = 0;
    for (int32_t hit = 1; hit <= 5; ++hit) {
        // Placing the box again follows the brute if it has moved and clears hits, which keeps
        // each score at 500 instead of climbing to 750.
        place_box(0, ATTACK_SLASH, brute.x, brute.y, 4, 4);
        // Zeroed so that the 6 checked below must come from this hit.
        hit_stop = 0;
        update_enemies();
        EXPECT_EQ(score - previous, 500) << hit;
        EXPECT_EQ(hit_stop, 6) << hit;
        EXPECT_EQ(sound_requests[13].requested, 1);
        EXPECT_EQ(brute.state, hit == 5 ? 1 : 0) << hit;
        previous = score;
        // With the box gone, the 15 updates that follow pass without a new hit.
        attack_boxes[0].kind = 0;
        for (int32_t rest = 0; rest < 15; ++rest) update_enemies();
        brute.y = 0;  // no ground here: keep it in view
        brute.vy = 0;
    }
}

// ---- hits when the effect table is full, and when it has room ----
// The expectations are worked out from the rules of a hit, not taken from the code.

// The generator as the rules define it, stepped here on its own.
struct Draws {
    uint32_t state;
    int32_t next() {
        state = state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
        return static_cast<int32_t>((state >> 16) & 0x7fffu);
    }
    void skip(int64_t count) {
        while (count-- > 0) next();
    }
};

constexpr int32_t SPARK_DRAWS = 4;  // direction, speed, angle, spin sense
constexpr int32_t SPARKS_PER_HIT = 6;
constexpr int32_t KNOCK_OUT_DRAWS = 2;

int32_t digit_effects(int32_t hits) { return hits < 2 ? 0 : hits < 10 ? 1 : 2; }

void fill_effect_table() {
    for (Effect& effect : effects) {
        effect = Effect{};
        effect.kind = EFFECT_SPARK;
        effect.alpha = 99;
    }
}

class FullEffectTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state(7);
        player.x = 100000;  // out of every enemy's and pickup's reach
    }
};

// One slash through 120 walkers: combo counts past 9 and past 99, a heart at every
// seventh knock-out, and every spark's numbers drawn although none can be shown.
TEST_F(FullEffectTableTest, ABoxThroughACrowdDrawsAndCountsAsTheRulesSay) {
    constexpr int32_t CROWD = 120;
    for (int32_t i = 0; i < CROWD; ++i) spawn_at(ENEMY_WALKER, 0.5 * i, 0);
    AttackBox& box = place_box(0, ATTACK_SLASH, 30, 0, 100, 20);
    fill_effect_table();
    effect_cursor = 100;
    const uint32_t start = random_state;
    update_enemies();

    // Hits 1..99 score 250 * (hits + 1); the box's count then stays at 99.
    EXPECT_EQ(box.hits, 99);
    EXPECT_EQ(score, 250 * (5049 + 21 * 100));
    EXPECT_EQ(player.gauge, CROWD);
    EXPECT_EQ(hit_stop, 6);
    // Each attempt to spawn moves the cursor: 8 single digits, 111 pairs, 6 sparks a hit.
    EXPECT_EQ(effect_cursor, (100 + 8 + 2 * 111 + SPARKS_PER_HIT * CROWD) % EFFECT_SLOTS);
    for (const Effect& effect : effects) ASSERT_EQ(effect.alpha, 99) << "a full table takes nothing";
    Draws expected{start};
    expected.skip(int64_t{CROWD} * (SPARKS_PER_HIT * SPARK_DRAWS + KNOCK_OUT_DRAWS));
    EXPECT_EQ(random_state, expected.state);
    // Knock-outs 7, 14, ..., 119 drop a heart where the enemy was; the 120th counts 1.
    EXPECT_EQ(player.heart_drop_counter, 1);
    for (int32_t k = 0; k < CROWD / 7; ++k) {
        const Enemy& heart = enemies[CROWD + k];
        ASSERT_EQ(heart.type, ENEMY_HEART_PICKUP) << k;
        EXPECT_EQ(heart.x, 0.5 * (7 * k + 6)) << k;
    }
    EXPECT_EQ(enemies[CROWD + CROWD / 7].type, 0);
    // Each knock-out draws its flight after its hit's 24 spark numbers.
    for (int32_t j : {0, 59, 119}) {
        Draws at{start};
        at.skip(int64_t{j} * (SPARKS_PER_HIT * SPARK_DRAWS + KNOCK_OUT_DRAWS) + SPARKS_PER_HIT * SPARK_DRAWS);
        const double vx = (at.next() % 40 - 19) * 0.1 + 4.0;
        const double vy = (at.next() % 40 - 19) * 0.1 - 6.0;
        EXPECT_EQ(enemies[j].state, 1) << j;
        EXPECT_EQ(enemies[j].facing, 0) << j;
        EXPECT_EQ(enemies[j].vx, vx) << j;
        EXPECT_EQ(enemies[j].vy, vy) << j;
    }
    EXPECT_EQ(live_enemy_count, 0);
}

// Near the top of the int32 range the score stops at the largest value, also when the
// hits come into a full table with the box's count crossing 99.
TEST_F(FullEffectTableTest, TheScoreStopsAtTheTopOfItsRange) {
    for (int32_t i = 0; i < 8; ++i) spawn_at(ENEMY_WALKER, 0, 0);
    AttackBox& box = place_box(0, ATTACK_SPECIAL_L, 0, 0, 20, 20);
    box.hits = 95;
    fill_effect_table();
    score = std::numeric_limits<int32_t>::max() - 150000;  // room for six of the eight
    update_enemies();
    EXPECT_EQ(box.hits, 99);
    EXPECT_EQ(score, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(player.gauge, 0);  // special attacks feed no gauge
    EXPECT_EQ(player.heart_drop_counter, 0);
}

// With room, every spark and digit lands in the slot under the cursor, in the order of
// the rules: a hit's digits, then its six sparks with their four numbers each.
TEST_F(FullEffectTableTest, WithRoomEveryEffectIsWrittenInOrder) {
    constexpr int32_t CROWD = 12;
    for (int32_t i = 0; i < CROWD; ++i) spawn_at(ENEMY_WALKER, 2.0 * i, 4);
    place_box(0, ATTACK_SLASH, 10, 0, 40, 20);
    Draws draws{random_state};
    update_enemies();
    int32_t slot = 0;
    for (int32_t hits = 1; hits <= CROWD; ++hits) {
        SCOPED_TRACE(hits);
        const double mx = (10 + 2.0 * (hits - 1)) * 0.5, my = 2.0;
        const int32_t count = digit_effects(hits);
        for (int32_t d = 0; d < count; ++d) {
            const Effect& digit = effects[slot++];
            ASSERT_EQ(digit.kind, EFFECT_DIGIT);
            EXPECT_EQ(digit.aux, count == 1 ? hits : d == 0 ? hits / 10 : hits % 10);
            EXPECT_EQ(digit.x, count == 1 ? mx : mx + (d == 0 ? -8 : 8));
            EXPECT_EQ(digit.y, my - 12);
        }
        for (int32_t k = 0; k < SPARKS_PER_HIT; ++k) {
            const int32_t a = draws.next() % 256;
            const int32_t speed = draws.next() % 160 - 79;
            const int32_t angle = draws.next() % 256;
            const int32_t sense = draws.next() % 2;
            const Effect& spark = effects[slot++];
            ASSERT_EQ(spark.kind, EFFECT_SPARK) << k;
            EXPECT_EQ(spark.aux, a) << k;
            EXPECT_EQ(spark.speed, speed * 0.1) << k;
            EXPECT_EQ(spark.angle, angle) << k;
            EXPECT_EQ(spark.param, sense) << k;
            EXPECT_EQ(spark.x, mx + cos_scaled(a, 4)) << k;
            EXPECT_EQ(spark.y, my + sin_scaled(a, 4)) << k;
        }
        draws.skip(KNOCK_OUT_DRAWS);
    }
    EXPECT_EQ(effect_cursor, slot);
    EXPECT_EQ(effects[slot].kind, 0);
    EXPECT_EQ(random_state, draws.state);
}

}  // namespace
}  // namespace vorlank
