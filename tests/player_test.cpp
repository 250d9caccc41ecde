// Player control and movement: counters, walking, jump and flap, the attacks and the
// edges of the view.
#include "world/player/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/core_state.h"
#include "core/scene.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/player/attack_boxes.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

// Drives the player one simulated frame at a time and compares its state, attack boxes, effects
// and sound requests with exact numbers. A test first puts the player on a slab or in empty air,
// sets virtual buttons, then calls run_player_frame and reads the shared globals. Since player,
// camera, buttons, effects and attack_boxes are global, the fixture resets them before each test,
// and tests that loop over cases call SetUp again so no case inherits state from the one before.
constexpr double GROUND_Y = 200;  // centre of a slab 16 high: its top is at 192
// The slab's top at 192 less 12, the distance from the player's centre to its feet. It must move
// together with GROUND_Y.
constexpr double STANDING_Y = 180;

// Writes the shape entry and then spawns an object of it; the spawn call takes the shape index
// times 8. Sizes are half extents, so a half height of 8 around y 200 covers 192 to 208.
void place_block(int32_t shape, double x, double y, int16_t half_width, int16_t half_height) {
    stage_data.object_shapes[shape] = ObjectShape{half_width, half_height, 0, 0, 16, 16};
    spawn_stage_object(shape * 8, x, y);
}

// One call keeps the button down until the next call changes it. The player counts for itself
// while hold is not negative, so a hold left at 0 still gives player.button_hold 0, 1, 2 and so
// on.
void set_button(int32_t button, bool down) { buttons[button].hold = down ? 0 : -1; }

// Scans every slot, not just those up to the cursor. A spent box stays in its slot with kind
// ATTACK_EXPIRED, so it no longer counts under its old kind.
int32_t count_boxes(int32_t kind) {
    const auto is_kind = [kind](const AttackBox& box) { return box.kind == kind; };
    return static_cast<int32_t>(std::count_if(std::begin(attack_boxes), std::end(attack_boxes), is_kind));
}

using test::count_effects;
using test::run_player_frame;

class PlayerTest : public ::testing::Test {
protected:
    // The stage reset leaves the player flying in on autopilot and does not write hearts, action
    // or action_timer. These are therefore set here, after the reset, or the buttons and the
    // attack tests would start from leftover values.
    void SetUp() override {
        test::reset_with_camera_at_start();
        reset_player_for_stage();
        player.autopilot = AUTOPILOT_OFF;
        player.hearts = 3;
        player.action = ACTION_NONE;
        player.action_timer = 0;
    }

    // Standing still on a wide slab in the middle of the view.
    void stand_on_ground() {
        // Half width 160 around x 160 covers 0 to 320, so a walking test does not run off the
        // slab.
        place_block(1, 160, GROUND_Y, 160, 8);
        player.x = 160;
        player.y = STANDING_Y;
        player.vx = 0;
        player.vy = 0.8;
        player.airborne = 0;
    }

    // Alone in the air, no stage objects at all.
    void float_in_air(double vx, double vy) {
        // The speeds given are those before the frame; gravity changes vy before the move, so
        // tests that expect exact values must add 0.24.
        player.x = 160;
        player.y = 120;
        player.vx = vx;
        player.vy = vy;
        player.airborne = 1;
    }
};

TEST_F(PlayerTest, StageResetWritesStartValuesAndKeepsTheRest) {
    // Each value differs from what the reset writes, so a field that the reset forgot, or one it
    // should have kept, shows up below.
    player.action = ACTION_DIVE;
    player.action_timer = 7;
    player.autopilot_target_x = 12.5;
    player.autopilot_target_y = -3.5;
    player.hearts = 2;
    player.gauge = 8;
    player.hurt_timer = 4;
    player.invulnerable_timer = 30;
    player.vulnerable = 1;
    player.dead = 1;
    player.stage_cleared = 1;
    player.death_timer = 99;
    player.clear_timer = 12;
    player.spin = 77;
    player.heart_drop_counter = 5;
    player.sprite_frame = 9;
    player.anim_counter = 3;
    player.facing = 0;
    player.flapping = 1;
    for (int32_t& hold : player.button_hold) hold = 40;

    reset_player_for_stage();

    for (int32_t hold : player.button_hold) EXPECT_EQ(hold, -1);
    EXPECT_EQ(player.x, -160);
    EXPECT_EQ(player.y, 160);
    EXPECT_EQ(player.vx, -8);
    EXPECT_EQ(player.vy, -4);
    EXPECT_EQ(player.sprite_frame, 0);
    EXPECT_EQ(player.anim_counter, 0);
    EXPECT_EQ(player.facing, 1);
    EXPECT_EQ(player.airborne, 1);
    EXPECT_EQ(player.flapping, 0);
    EXPECT_EQ(player.autopilot, AUTOPILOT_FLYING);
    EXPECT_EQ(player.autopilot_timer, 30);
    EXPECT_EQ(player.autopilot_has_target, 0);
    EXPECT_EQ(player.autopilot_spring_frames, 45);
    EXPECT_EQ(player.gauge, 0);
    EXPECT_EQ(player.hurt_timer, 0);
    EXPECT_EQ(player.invulnerable_timer, 0);
    EXPECT_EQ(player.vulnerable, 0);
    EXPECT_EQ(player.dead, 0);
    EXPECT_EQ(player.stage_cleared, 0);
    EXPECT_EQ(player.death_timer, 0);
    EXPECT_EQ(player.clear_timer, 0);
    EXPECT_EQ(player.spin, 0);
    EXPECT_EQ(player.heart_drop_counter, 0);
    // Kept: every path into these writes them first.
    EXPECT_EQ(player.action, ACTION_DIVE);
    EXPECT_EQ(player.action_timer, 7);
    EXPECT_EQ(player.autopilot_target_x, 12.5);
    EXPECT_EQ(player.autopilot_target_y, -3.5);
    EXPECT_EQ(player.hearts, 2);
}

TEST_F(PlayerTest, ButtonCountersFollowTheVirtualButtonsUpToTheCap) {
    stand_on_ground();
    set_button(BUTTON_UP, true);
    // One below the cap: the first frame must reach 6000 and the second must stay there.
    player.button_hold[7] = 5999;
    buttons[7].hold = 3600;  // the virtual counter stops at 3600, the player's does not
    run_player_frame();
    EXPECT_EQ(player.button_hold[BUTTON_UP], 0);
    EXPECT_EQ(player.button_hold[7], 6000);
    run_player_frame();
    EXPECT_EQ(player.button_hold[BUTTON_UP], 1);
    EXPECT_EQ(player.button_hold[7], 6000);
    set_button(BUTTON_UP, false);
    run_player_frame();
    EXPECT_EQ(player.button_hold[BUTTON_UP], -1);
}

TEST_F(PlayerTest, CapsHeartsAndGaugeAndClearsTheDropCounterAtFullHearts) {
    stand_on_ground();
    // Hearts are capped to 3 and count as full in the same frame, so the drop counter goes from 4
    // to 0 at once. With 2 hearts below, it keeps its 4.
    player.hearts = 5;
    player.gauge = 12;
    player.heart_drop_counter = 4;
    run_player_frame();
    EXPECT_EQ(player.hearts, 3);
    EXPECT_EQ(player.gauge, 9);
    EXPECT_EQ(player.heart_drop_counter, 0);

    player.hearts = 2;
    player.heart_drop_counter = 4;
    run_player_frame();
    EXPECT_EQ(player.heart_drop_counter, 4);
}

TEST_F(PlayerTest, WalkCycleShowsBothPosesAndStepsOnCounterOne) {
    stand_on_ground();
    // Starts facing left so that the final facing of 1 proves the turn.
    player.facing = 0;
    set_button(BUTTON_RIGHT, true);
    std::vector<int32_t> frames;
    std::vector<int32_t> step_sounds;
    double x_at_first_step = 0;
    // Fourteen frames cover one full cycle of 12 and the start of the next: pose 1 on frames 1 to
    // 6, pose 2 on 7 to 12, then pose 1 again on 13. The step sound falls on 1 and 13, where pose
    // 1 begins.
    for (int32_t i = 0; i < 14; ++i) {
        run_player_frame();
        frames.push_back(player.sprite_frame);
        step_sounds.push_back(sound_requests[4].requested);
        // The first dust cloud appears on this frame and keeps its x while the player walks on, so
        // the position has to be saved now for the comparison after the loop.
        if (i == 1) x_at_first_step = player.x;
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{2, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 1}));
    EXPECT_EQ(step_sounds, (std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(count_effects(EFFECT_DUST), 2);
    EXPECT_EQ(effects[0].param, 0);                // 1 - facing, and the player turned right at once
    EXPECT_EQ(effects[0].x, x_at_first_step - 4);  // behind the feet
    EXPECT_EQ(player.facing, 1);
    EXPECT_DOUBLE_EQ(player.vx, 2.4);  // walking speed cap

    set_button(BUTTON_RIGHT, false);
    run_player_frame();
    EXPECT_EQ(player.sprite_frame, 0);
    EXPECT_EQ(player.anim_counter, 0);
}

TEST_F(PlayerTest, JumpActsOnlyOnThePressFrame) {
    stand_on_ground();
    set_button(BUTTON_JUMP, true);
    run_player_frame();
    // Exactly the jump speed: gravity is not added on the press frame, yet the move already uses
    // it, which puts y at 180 - 4.8 = 175.2.
    EXPECT_EQ(player.vy, -4.8);
    EXPECT_EQ(player.airborne, 1);
    EXPECT_DOUBLE_EQ(player.y, STANDING_Y - 4.8);
    EXPECT_EQ(sound_requests[10].requested, 0);  // a jump is silent
    run_player_frame();                          // still held: neither a second jump nor a flap
    EXPECT_DOUBLE_EQ(player.vy, -4.8 + 0.24);
    EXPECT_EQ(player.flapping, 0);
}

// The kick takes 2.4 from vy and the result is held between -2.4 and 0, while vx is held within
// 0.8 either way. Falling at 3.0 gives 3.24 - 2.4 = 0.84, cut to 0; rising at -4.0 gives -3.76 -
// 2.4 = -6.16, cut to -2.4; falling at 1.0 gives -1.16, which is within the limits and stays.
TEST_F(PlayerTest, FlapKicksUpButNeverPastItsLimits) {
    struct Case {
        double vy, vx;
        double expected_vy, expected_vx;
    };
    // The flap sees vy after this frame's gravity (+0.24).
    const Case cases[] = {
        {3.0, 2.0, 0.0, 0.8},      // falling fast: stopped, not thrown upward
        {-4.0, -2.0, -2.4, -0.8},  // rising fast: slowed to the kick itself
        {1.0, 0.5, 1.24 - 2.4, 0.5},
    };
    for (const Case& c : cases) {
        SetUp();
        float_in_air(c.vx, c.vy);
        set_button(BUTTON_JUMP, true);
        run_player_frame();
        EXPECT_DOUBLE_EQ(player.vy, c.expected_vy) << "vy " << c.vy;
        EXPECT_DOUBLE_EQ(player.vx, c.expected_vx) << "vy " << c.vy;
        EXPECT_EQ(player.flapping, 1);
        EXPECT_EQ(sound_requests[10].requested, 1);
        run_player_frame();  // held, light gravity from now on
        // While the flap is held, gravity is 0.12 a frame, half of the usual 0.24.
        EXPECT_DOUBLE_EQ(player.vy, c.expected_vy + 0.12) << "vy " << c.vy;
    }
}

// Frame 0 is the press. The sound is requested on frame 6, the box is there after frame 9 and
// expired after frame 10, so whatever reads the boxes between two player frames meets it once.
TEST_F(PlayerTest, SlashBoxIsLiveAcrossExactlyOneFrameBoundary) {
    stand_on_ground();
    set_button(BUTTON_ATTACK, true);
    int32_t boundaries_with_box = 0;
    int32_t slash_sound_frame = -1;
    for (int32_t frame = 0; frame < 20; ++frame) {
        run_player_frame();
        // Released after the first frame, which alone sees the press; the slash then runs on by
        // its own timer.
        set_button(BUTTON_ATTACK, false);
        if (sound_requests[0].requested == 1) slash_sound_frame = frame;
        if (count_boxes(ATTACK_SLASH) == 1) {
            boundaries_with_box += 1;
            EXPECT_EQ(frame, 9);
            const AttackBox& box = attack_boxes[0];
            EXPECT_EQ(box.x, player.x + 28);
            EXPECT_EQ(box.y, player.y);
            EXPECT_EQ(box.half_width, 32);
            EXPECT_EQ(box.half_height, 24);
        }
        if (frame <= 11) {
            EXPECT_EQ(player.action, ACTION_SLASH) << frame;
        }
    }
    EXPECT_EQ(boundaries_with_box, 1);
    EXPECT_EQ(slash_sound_frame, 6);
    EXPECT_EQ(player.action, ACTION_NONE);
    EXPECT_EQ(count_effects(EFFECT_SLASH), 1);
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_EXPIRED);
}

TEST_F(PlayerTest, AttackWithDownHeldOnTheGroundStartsNothing) {
    stand_on_ground();
    player.gauge = 9;
    set_button(BUTTON_DOWN, true);
    set_button(BUTTON_ATTACK, true);
    // Thirty frames carry the attack counter past 20, where a full gauge would otherwise fire a
    // special, so both the slash and the special are shown to be blocked.
    for (int32_t i = 0; i < 30; ++i) run_player_frame();
    EXPECT_EQ(player.action, ACTION_NONE);
    EXPECT_EQ(player.gauge, 9);
    // The cursor is still at its start, so no box was ever placed, not even one that has since
    // expired.
    EXPECT_EQ(attack_box_cursor, 0);
}

TEST_F(PlayerTest, SpecialFiresOnlyAtHoldTwentyAndSpendsTheGauge) {
    struct Case {
        int32_t gauge;
        int32_t expected_kind;  // 0: nothing fires
        int32_t gauge_left;
    };
    // The strongest special the gauge can pay for is fired, at a price of 3, 6 or 9. A gauge of 5
    // pays for the small one and keeps 2; a gauge of 2 pays for none and is left alone.
    const Case cases[] = {{3, ATTACK_SPECIAL_S, 0},
                          {5, ATTACK_SPECIAL_S, 2},
                          {6, ATTACK_SPECIAL_M, 0},
                          {9, ATTACK_SPECIAL_L, 0},
                          {2, 0, 2}};
    for (const Case& c : cases) {
        SetUp();
        stand_on_ground();
        player.gauge = c.gauge;
        set_button(BUTTON_ATTACK, true);
        int32_t specials = 0;
        // The loop index equals the player's own attack counter, since the press gives 0 on the
        // first frame.
        for (int32_t hold = 0; hold <= 40; ++hold) {
            run_player_frame();
            for (const AttackBox& box : attack_boxes) {
                // A box has age 1 after the frame that placed it, so each special is counted once
                // however long it lives.
                if (box.kind >= ATTACK_SPECIAL_S && box.age == 1) {
                    specials += 1;
                    EXPECT_EQ(hold, 20);
                    EXPECT_EQ(box.kind, c.expected_kind);
                    EXPECT_EQ(player.action, ACTION_SPECIAL);
                    EXPECT_EQ(player.sprite_frame, 16);
                }
            }
        }
        EXPECT_EQ(specials, c.expected_kind == 0 ? 0 : 1) << "gauge " << c.gauge;
        EXPECT_EQ(player.gauge, c.gauge_left) << "gauge " << c.gauge;
    }
}

TEST_F(PlayerTest, SpecialNeedsTheCounterExactlyAtTwentyAndDownUp) {
    stand_on_ground();
    player.gauge = 9;
    player.button_hold[BUTTON_ATTACK] = 20;  // the next update counts 21
    set_button(BUTTON_ATTACK, true);
    run_player_frame();
    EXPECT_EQ(attack_box_cursor, 0);

    // This time the update does reach 20, so the held down button is what stops the special.
    player.button_hold[BUTTON_ATTACK] = 19;
    set_button(BUTTON_DOWN, true);
    run_player_frame();
    EXPECT_EQ(attack_box_cursor, 0);
    EXPECT_EQ(player.gauge, 9);
}

TEST_F(PlayerTest, FlapEndsAnAirSlashFromTheFrameAfterItsBox) {
    // The flap tests the action timer before this frame's increment; the box appears
    // when the timer reaches 9.
    struct Case {
        int32_t press_at_timer;
        bool ends;
    };
    // The start frame leaves the timer at 0. A press on loop frame 9 still sees 8 and is ignored,
    // though the box appears in that frame; on loop frame 10 it sees 9, so the slash ends and the
    // flap begins.
    const Case cases[] = {{5, false}, {9, false}, {10, true}};
    for (const Case& c : cases) {
        SetUp();
        float_in_air(0, -6);  // rising, so the slash outlasts the test in the air
        set_button(BUTTON_ATTACK, true);
        run_player_frame();
        set_button(BUTTON_ATTACK, false);
        ASSERT_EQ(player.action, ACTION_AIR_SLASH);
        for (int32_t timer = 1; timer <= c.press_at_timer; ++timer) {
            // Jump goes down on the last loop frame alone, so that the flap gets a fresh press
            // there.
            set_button(BUTTON_JUMP, timer == c.press_at_timer);
            run_player_frame();
        }
        EXPECT_EQ(player.action, c.ends ? ACTION_NONE : ACTION_AIR_SLASH) << c.press_at_timer;
        EXPECT_EQ(player.flapping, c.ends ? 1 : 0) << c.press_at_timer;
        EXPECT_EQ(count_boxes(ATTACK_AIR_SLASH), c.press_at_timer >= 9 && !c.ends ? 1 : 0) << c.press_at_timer;
    }
}

TEST_F(PlayerTest, DiveLandsWithDustShakeAndBounce) {
    place_block(1, 160, GROUND_Y, 160, 8);
    float_in_air(1.5, 0);
    player.y = 150;
    set_button(BUTTON_DOWN, true);
    set_button(BUTTON_ATTACK, true);
    run_player_frame();
    EXPECT_EQ(player.action, ACTION_DIVE);
    EXPECT_EQ(player.vx, 0);
    // A dive begins with a small hop upward and no sideways speed, whatever vx was before.
    EXPECT_DOUBLE_EQ(player.vy, -2.0);
    set_button(BUTTON_ATTACK, false);

    int32_t frames = 0;
    // The frame limit ends the loop if the player never lands; the assertion after it then reports
    // that.
    while (player.airborne == 1 && frames < 60) {
        run_player_frame();
        frames += 1;
        if (count_boxes(ATTACK_DIVE) == 1) {
            const AttackBox& box = attack_boxes[0];
            EXPECT_EQ(box.x, player.x);
            EXPECT_EQ(box.y, player.y + 12);
        }
    }
    ASSERT_EQ(player.airborne, 0);
    EXPECT_EQ(attack_boxes[0].half_width, 48);  // widened for the one enemy update to come
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_DIVE);

    // The fall may already have raised landing dust, so the five clouds of the dive are measured
    // as a difference.
    const int32_t dust_before = count_effects(EFFECT_DUST);
    run_player_frame();
    EXPECT_EQ(count_effects(EFFECT_DUST) - dust_before, 5);
    EXPECT_EQ(camera.shake, 15);
    EXPECT_EQ(player.action, ACTION_NONE);
    // The bounce comes one frame after the landing, together with the dust and the shake, so the
    // widened box stays live across one frame boundary before it expires.
    EXPECT_DOUBLE_EQ(player.vy, -2.4);
    EXPECT_EQ(attack_boxes[0].kind, ATTACK_EXPIRED);
}

TEST_F(PlayerTest, LandingDustNeedsAPreMoveFallOfAtLeastOnePointTwo) {
    struct Case {
        double vy;  // gravity adds 0.24 before the move
        int32_t dust;
    };
    // 0.96 + 0.24 reaches 1.20 and raises two clouds; 0.95 + 0.24 = 1.19 raises none. Both cover
    // the gap of 1 to the slab, so both cases land.
    const Case cases[] = {{0.96, 2}, {0.95, 0}};
    for (const Case& c : cases) {
        SetUp();
        place_block(1, 160, GROUND_Y, 160, 8);
        float_in_air(0, c.vy);
        player.y = STANDING_Y - 1;
        run_player_frame();
        EXPECT_EQ(player.airborne, 0) << c.vy;
        EXPECT_EQ(count_effects(EFFECT_DUST), c.dust) << c.vy;
    }
}

TEST_F(PlayerTest, ViewEdgesCrushThePlayerAgainstAnObject) {
    struct Case {
        double player_x, player_vx, wall_x, camera_x;
        int32_t hearts;
    };
    // The view reaches 160 to each side of the camera. In the first case its left edge is at 175 -
    // 160 = 15 and pushes the player from 10, while the wall's near side at 26 - 8 = 18 blocks the
    // way. Hearts drop to 0 when push and block meet in the same frame; either alone costs
    // nothing.
    const Case cases[] = {
        {10, 1, 26, 175, 0},     // left edge pushes, wall stops the move to the right
        {310, -1, 294, 145, 0},  // right edge pushes, wall stops the move to the left
        {10, 1, 60, 175, 3},     // no wall: only pushed along
        {20, 1, 36, 180, 3},     // exactly on the edge: not clamped
    };
    for (const Case& c : cases) {
        SetUp();
        place_block(1, c.wall_x, 120, 8, 64);
        float_in_air(c.player_vx, 0);
        player.x = c.player_x;
        camera.x = c.camera_x;
        run_player_frame();
        EXPECT_EQ(player.hearts, c.hearts) << "x " << c.player_x << " camera " << c.camera_x;
        EXPECT_GE(player.x, camera.x - 160);
        EXPECT_LE(player.x, camera.x + 160);
    }
}

TEST_F(PlayerTest, FallingMoreThan140BelowTheCameraEmptiesTheHearts) {
    struct Case {
        double y;
        int32_t hearts;
    };
    // The camera is at y 160 here, so 300 is exactly 140 below it and still allowed, while 300.5
    // is past the limit.
    const Case cases[] = {{300, 3}, {300.5, 0}};
    for (const Case& c : cases) {
        SetUp();
        float_in_air(0, -0.24);  // gravity brings vy to 0: y stays put
        player.y = c.y;
        run_player_frame();
        EXPECT_EQ(player.hearts, c.hearts) << c.y;
    }
}

TEST_F(PlayerTest, TopOfTheViewHoldsThePlayerDown) {
    float_in_air(0, -10);
    // With gravity the move would end at 45 - 9.76 = 35.24, above the limit of 40. The player is
    // put back on the limit and takes over the camera's vertical speed in place of its own.
    player.y = 45;
    camera.vy = -1;
    run_player_frame();
    EXPECT_EQ(player.y, 40);
    EXPECT_EQ(player.vy, -1);
}

}  // namespace
}  // namespace vorlank
