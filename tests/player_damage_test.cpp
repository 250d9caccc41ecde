// Player damage, death, the two clears and the automatic flight, frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

constexpr double STANDING_Y = 180;

void place_ground() {
    stage_data.object_shapes[1] = ObjectShape{400, 8, 0, 0, 16, 16};
    spawn_stage_object(8, 160, STANDING_Y + 20);
}

using test::count_effects;
using test::run_player_frame;

bool sound(int32_t number) { return sound_requests[number].requested == 1; }

// What the enemy contact writes when an enemy at enemy_x touches the player.
void touch_from(double enemy_x) {
    player.hearts -= 1;
    player.hurt_timer = 15;
    player.vulnerable = 0;
    player.facing = (sign_of(enemy_x - player.x) + 1) / 2;
    player.vy = -2.4;
    player.vx = -(2 * player.facing - 1) * 1.2;
}

class PlayerDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_with_camera_at_start();
        place_ground();
        reset_player_for_stage();
        player.autopilot = AUTOPILOT_OFF;
        player.hearts = 3;
        player.action = ACTION_NONE;
        player.x = 160;
        player.y = STANDING_Y;
        player.vx = 0;
        player.vy = 0.8;
        player.airborne = 0;
    }
};

TEST_F(PlayerDamageTest, HurtStunsFourteenFramesThenSixtyOfInvulnerability) {
    // A flap is the probe for control (the knock-back keeps the player in the air):
    // pressed in frame N + offset, does it act?
    struct Case {
        int32_t offset;
        bool flaps;
    };
    const Case cases[] = {{13, false}, {14, true}};
    for (const Case& c : cases) {
        SetUp();
        run_player_frame();
        touch_from(player.x + 10);  // the enemy update of frame N
        EXPECT_EQ(player.facing, 1);
        for (int32_t k = 0; k <= 80; ++k) {
            buttons[BUTTON_JUMP].hold = k == c.offset ? 0 : -1;
            if (k == c.offset) {
                ASSERT_EQ(player.airborne, 1);
            }
            run_player_frame();
            if (k < 14) {
                EXPECT_EQ(player.sprite_frame, 7) << k;
                EXPECT_GT(player.hurt_timer, 0) << k;
            }
            if (k == 14) {
                EXPECT_EQ(player.hurt_timer, 0);
                EXPECT_EQ(player.invulnerable_timer, 60);
            }
            if (k == c.offset) {
                EXPECT_EQ(sound(10), c.flaps) << "flap pressed at N+" << k;
            }
            // The enemy update of frame N + 75 is the first that may hurt again.
            EXPECT_EQ(player.vulnerable, k >= 74 ? 1 : 0) << k;
        }
        EXPECT_EQ(player.hearts, 2);
    }
}

TEST_F(PlayerDamageTest, HurtCancelsTheActionAndTheFlap) {
    player.action = ACTION_SLASH;
    player.action_timer = 3;
    player.flapping = 1;
    touch_from(player.x - 10);
    EXPECT_EQ(player.facing, 0);
    EXPECT_EQ(player.vx, 1.2);
    run_player_frame();
    EXPECT_EQ(player.action, ACTION_NONE);
    EXPECT_EQ(player.flapping, 0);
    for (int32_t i = 0; i < 10; ++i) run_player_frame();
    EXPECT_EQ(attack_box_cursor, 0);  // the slash ended early spawns nothing more
}

TEST_F(PlayerDamageTest, DeathRunsItsTimelineAndReturnsToTheTitle) {
    struct Case {
        int32_t facing;
        int32_t autopilot;  // the death does not look at the flight
        int32_t first_spin;
    };
    const Case cases[] = {{1, AUTOPILOT_OFF, 240}, {0, AUTOPILOT_FLYING, 16}};
    for (const Case& c : cases) {
        SetUp();
        player.autopilot = c.autopilot;
        player.x = 100.5;  // pan offset 59.5, truncated to 59
        touch_from(c.facing == 1 ? 200 : 0);
        player.hearts = 0;
        run_player_frame();
        EXPECT_EQ(player.dead, 1);
        EXPECT_TRUE(sound(2));
        EXPECT_EQ(sound_requests[2].pan, 59 / 3);
        EXPECT_EQ(count_effects(EFFECT_SPARK), 16);
        // The draws of each spark come in the order direction, speed, angle, spin sense.
        seed_random(1);
        for (int32_t i = 0; i < 16; ++i) {
            const int32_t a = random_int() % 256;
            const int32_t speed = random_int() % 160;
            const int32_t angle = random_int() % 256;
            const int32_t sense = random_int() % 2;
            const Effect& spark = effects[i];
            EXPECT_EQ(spark.aux, a) << i;
            EXPECT_DOUBLE_EQ(spark.speed, speed * 0.1) << i;
            EXPECT_EQ(spark.angle, angle) << i;
            EXPECT_EQ(spark.param, sense) << i;
            EXPECT_EQ(spark.x, 100.5 + cos_scaled(a, 4)) << i;
        }
        EXPECT_EQ(player.vx, 0);  // the knock-back is overwritten
        EXPECT_DOUBLE_EQ(player.vy, -8 + 0.24);
        EXPECT_EQ(player.spin, c.first_spin);
        EXPECT_EQ(player.death_timer, 1);
        EXPECT_EQ(player.sprite_frame, 7);

        int32_t sound5_timer = -1;
        int32_t first_wipe_timer = -1;
        int32_t spin_before = player.spin;
        while (player.death_timer < 230) {
            if (player.death_timer == 220) wipe_width = WIPE_FULL;
            run_player_frame();
            const int32_t step = (player.spin - spin_before + 256) % 256;
            EXPECT_EQ(step, c.facing == 1 ? 240 : 16);
            spin_before = player.spin;
            if (sound(5)) {
                EXPECT_EQ(sound5_timer, -1);
                sound5_timer = player.death_timer;
                EXPECT_EQ(sound_requests[5].pan, 0);
            }
            if (wipe_closing == 1 && first_wipe_timer < 0) first_wipe_timer = player.death_timer;
            EXPECT_EQ(scene_enter, player.death_timer >= 221 ? 1 : 0) << player.death_timer;
        }
        EXPECT_EQ(sound5_timer, 60);
        EXPECT_EQ(first_wipe_timer, 210);
        EXPECT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(player.action, ACTION_NONE);
        EXPECT_EQ(player.vulnerable, 0);  // kept from the contact
    }
}

// The death leaves vulnerable as it was. A body that fell while vulnerable can be touched
// once (knock-back, no heart below 0) and pick up a heart, and it still dies to the title.
TEST_F(PlayerDamageTest, ADeadBodyKeepsVulnerableAndStillRunsToTheTitle) {
    player.vulnerable = 1;  // a fall empties the hearts in a frame in which it was vulnerable
    player.hearts = 0;
    run_player_frame();
    ASSERT_EQ(player.dead, 1);
    EXPECT_EQ(player.vulnerable, 1);
    for (int32_t i = 0; i < 3; ++i) spawn_enemy(ENEMY_WALKER, player.x + 4, player.y, 0, 0, 0, 0);
    update_enemies();
    EXPECT_EQ(player.hearts, 0) << "three walkers on a body with no heart left";
    EXPECT_EQ(player.vulnerable, 0) << "the first contact clears it";
    EXPECT_DOUBLE_EQ(player.vx, -1.2);  // knocked away from the walkers
    for (int32_t i = 0; i < 20; ++i) {
        update_enemies();
        run_player_frame();
        ASSERT_GE(player.hearts, 0) << "frame " << i;
        EXPECT_EQ(player.vulnerable, 0) << "nothing makes a dead body vulnerable again";
    }

    SetUp();
    player.vulnerable = 1;
    player.hearts = 0;
    run_player_frame();
    spawn_enemy(ENEMY_HEART_PICKUP, player.x, player.y, 0, 0, 0, 0);
    update_enemies();
    EXPECT_EQ(player.hearts, 1) << "the pickup does not look at dead";
    while (player.death_timer < 230) {
        if (player.death_timer == 220) wipe_width = WIPE_FULL;
        update_enemies();
        run_player_frame();
        ASSERT_EQ(player.dead, 1);
    }
    EXPECT_EQ(scene, SCENE_TITLE);
    EXPECT_EQ(scene_enter, 1);
}

TEST_F(PlayerDamageTest, AirSlashBoxFollowsTheBodyAfterDeath) {
    player.y = 100;
    player.airborne = 1;
    player.vy = -3;
    buttons[BUTTON_ATTACK].hold = 0;
    for (int32_t i = 0; i < 10; ++i) {
        run_player_frame();
        buttons[BUTTON_ATTACK].hold = -1;
    }
    ASSERT_EQ(attack_boxes[0].kind, ATTACK_AIR_SLASH);
    player.hearts = 0;
    for (int32_t i = 0; i < 30; ++i) run_player_frame();
    EXPECT_EQ(player.dead, 1);
    EXPECT_EQ(player.action, ACTION_AIR_SLASH);
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_AIR_SLASH);
    EXPECT_EQ(attack_boxes[0].x, player.x + 12);
    EXPECT_EQ(attack_boxes[0].y, player.y + 12);
}

TEST_F(PlayerDamageTest, EndOfStageClearWaitsForAnEmptyField) {
    goal_reached = 1;
    live_enemy_count = 1;
    run_player_frame();
    EXPECT_EQ(player.stage_cleared, 0);
    live_enemy_count = 0;
    active_formation_count = 1;
    run_player_frame();
    EXPECT_EQ(player.stage_cleared, 0);
    EXPECT_EQ(score, 0);
}

TEST_F(PlayerDamageTest, EndOfStageClearScoresFliesOutAndAdvancesTheStage) {
    goal_reached = 1;
    score = 100;
    stage_index = 1;
    run_player_frame();
    EXPECT_EQ(score, 10100);  // no wave bonus in the same frame
    EXPECT_TRUE(sound(7));
    EXPECT_EQ(player.stage_cleared, 1);
    EXPECT_EQ(wave_cleared, 1);
    EXPECT_EQ(player.autopilot, AUTOPILOT_ARMING);
    EXPECT_EQ(player.autopilot_target_x, 800);
    EXPECT_EQ(player.autopilot_target_y, 160);
    ASSERT_EQ(count_effects(EFFECT_BONUS_STAR), 4);
    EXPECT_EQ(effects[0].x, 160 - 320);
    EXPECT_EQ(effects[0].y, STANDING_Y - 320);
    EXPECT_EQ(effects[3].x, 160 + 320);
    EXPECT_EQ(effects[3].y, STANDING_Y + 320);

    int32_t jingle_frame = -1;
    for (int32_t frame = 2; frame <= 44; ++frame) {
        run_player_frame();
        if (sound(9)) jingle_frame = frame;
        EXPECT_EQ(player.autopilot, AUTOPILOT_ARMING);
    }
    EXPECT_EQ(jingle_frame, 30);  // 29 frames after sound 7

    const double x_before = player.x;
    const double y_before = player.y;
    run_player_frame();  // the 45th: burst
    EXPECT_TRUE(sound(8));
    EXPECT_EQ(count_effects(EFFECT_SPARKLE), 8);
    EXPECT_EQ(player.autopilot, AUTOPILOT_FLYING);
    EXPECT_EQ(player.sprite_frame, 5);
    // vx = vy = -8, damped by 0.04, moved, then the spring's pull for the next move.
    EXPECT_DOUBLE_EQ(player.x, x_before - 7.96);
    EXPECT_DOUBLE_EQ(player.y, y_before - 7.96);
    EXPECT_DOUBLE_EQ(player.vx, -7.96 + (800 - player.x) * 0.02);
    EXPECT_DOUBLE_EQ(player.vy, -7.96 + (160 - player.y) * 0.02);
    EXPECT_EQ(score, 10100);

    // The exit test sees the position that the previous frame's flight left.
    int32_t frames = 0;
    double x_at_exit_test = player.x;
    while (wipe_closing == 0 && frames < 600) {
        x_at_exit_test = player.x;
        run_player_frame();
        frames += 1;
        EXPECT_EQ(wipe_closing, x_at_exit_test > camera.x + 320 ? 1 : 0) << x_at_exit_test;
    }
    ASSERT_EQ(wipe_closing, 1);
    EXPECT_EQ(stage_index, 1);

    wipe_width = WIPE_FULL;
    run_player_frame();
    EXPECT_EQ(stage_index, 2);
    EXPECT_EQ(scene_enter, 1);
}

TEST_F(PlayerDamageTest, WaveBonusArmsForFifteenFrames) {
    wave_cleared = 1;
    run_player_frame();
    EXPECT_EQ(score, 5000);
    EXPECT_TRUE(sound(7));
    EXPECT_EQ(count_effects(EFFECT_BONUS_STAR), 4);
    EXPECT_EQ(player.autopilot, AUTOPILOT_ARMING);
    EXPECT_EQ(player.stage_cleared, 0);
    for (int32_t frame = 2; frame <= 14; ++frame) {
        run_player_frame();
        EXPECT_FALSE(sound(8)) << frame;
    }
    run_player_frame();
    EXPECT_TRUE(sound(8));
    EXPECT_EQ(player.autopilot, AUTOPILOT_FLYING);
    EXPECT_EQ(score, 5000);  // still flagged, but not OFF: no second bonus

    // The spring holds the player while the flag stays; once it is cleared it homes.
    for (int32_t i = 0; i < 100; ++i) run_player_frame();
    EXPECT_EQ(player.autopilot, AUTOPILOT_FLYING);
    wave_cleared = 0;
    int32_t frames = 0;
    while (player.autopilot == AUTOPILOT_FLYING && frames < 200) {
        run_player_frame();
        frames += 1;
    }
    EXPECT_EQ(player.autopilot, AUTOPILOT_OFF);
}

TEST_F(PlayerDamageTest, FlightTakesThePanTargetAndKeepsIt) {
    camera.x = 300;  // homing on the camera centre would end near 300, not 400
    player.autopilot = AUTOPILOT_FLYING;
    player.autopilot_spring_frames = 0;
    pan_flags = 1;
    pan_x = 400;
    pan_y = 100;
    run_player_frame();
    EXPECT_EQ(player.autopilot_has_target, 1);
    EXPECT_EQ(player.autopilot_target_x, 400);
    pan_flags = 0;
    pan_x = 0;
    int32_t frames = 0;
    while (player.autopilot == AUTOPILOT_FLYING && frames < 120) {
        run_player_frame();
        frames += 1;
    }
    ASSERT_EQ(player.autopilot, AUTOPILOT_OFF);
    EXPECT_LT(std::fabs(player.x - 400), 32);
}

TEST_F(PlayerDamageTest, StageEntrySwingsInAndHandsOverControl) {
    reset_player_for_stage();
    int32_t frame = 0;
    while (player.autopilot == AUTOPILOT_FLYING && frame < 200) {
        frame += 1;
        run_player_frame();
        if (player.autopilot == AUTOPILOT_FLYING) {
            EXPECT_EQ(player.sprite_frame, 5);
            EXPECT_EQ(player.vulnerable, 0);
        }
    }
    ASSERT_EQ(player.autopilot, AUTOPILOT_OFF);
    EXPECT_GE(frame, 45);  // the spring alone for the first 44 frames
    EXPECT_LT(frame, 120);
    EXPECT_EQ(count_effects(EFFECT_SPARKLE), 8);
    // Handed over with vy -2.4; control ran in the same frame (light gravity while
    // still flapping from the flight).
    EXPECT_DOUBLE_EQ(player.vy, -2.4 + 0.12);
    EXPECT_EQ(player.vx, 0);
    EXPECT_LT(std::fabs(player.x - 160), 32);
    EXPECT_LT(std::fabs(player.y + 2.28 - 160), 32);
}

}  // namespace
}  // namespace vorlank
