// Virtual buttons: hold counting, bindings to keys and joysticks, the axis threshold.
#include "platform/input.h"

#include <gtest/gtest.h>

#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

namespace headless = media::headless;

// Feeds key and joystick states through the headless media layer, samples them with update_buttons
// and checks each virtual button's hold counter. The counter is -1 while released, 0 on the first
// sampled frame and then one higher per frame up to HOLD_CAP. Joysticks are detected when opened,
// so presence has to be set before open_joysticks. Inputs set between two samples have no effect
// until the next update_buttons.
constexpr int KEY_Z = 122;
constexpr int SPARE_BUTTON = 10;  // has no default binding

// joystick_present is applied before open_joysticks, as at start-up.
void start_input(bool joystick_present) {
    test::reset_game_state();
    headless::set_joystick_present(0, joystick_present);
    open_joysticks();
    reset_bindings();
}

TEST(Buttons, HoldCountsFramesUpToTheCapAndDropsOnRelease) {
    start_input(false);
    headless::set_key(KEY_Z, true);
    // The first sample gives 0, so the expected hold equals the frame number until the cap. Two
    // frames beyond it show that the counter stays there.
    for (int32_t frame = 0; frame <= HOLD_CAP + 2; ++frame) {
        update_buttons();
        ASSERT_EQ(buttons[BUTTON_JUMP].hold, std::min(frame, HOLD_CAP)) << "frame " << frame;
        ASSERT_EQ(buttons[BUTTON_ATTACK].hold, -1);
    }
    headless::set_key(KEY_Z, false);
    update_buttons();
    EXPECT_EQ(buttons[BUTTON_JUMP].hold, -1);

    // A press and release between two samples is never seen.
    headless::set_key(KEY_Z, true);
    headless::set_key(KEY_Z, false);
    update_buttons();
    EXPECT_EQ(buttons[BUTTON_JUMP].hold, -1);
}

TEST(Buttons, KeyAndJoystickButtonTogetherAreOnePress) {
    start_input(true);
    headless::set_key(KEY_Z, true);
    update_buttons();
    EXPECT_EQ(buttons[BUTTON_JUMP].hold, 0);
    // Joystick button 0 is also bound to jump. The second source neither restarts the count nor
    // speeds it up: hold goes from 0 to 1 as for any held frame.
    headless::set_joystick_button(0, 0, true);
    update_buttons();
    EXPECT_EQ(buttons[BUTTON_JUMP].hold, 1);
    headless::set_key(KEY_Z, false);
    update_buttons();
    EXPECT_EQ(buttons[BUTTON_JUMP].hold, 2) << "still held through the joystick";
    // Hold returns to -1 only now that neither source is down.
    headless::set_joystick_button(0, 0, false);
    update_buttons();
    EXPECT_EQ(buttons[BUTTON_JUMP].hold, -1);
}

TEST(Buttons, DefaultKeysAndJoystickInputsReachTheirButtons) {
    struct Row {
        int32_t button;
        int key;
        int axis;       // -1: a joystick button instead
        int16_t value;  // axis value, or the joystick button number
    };
    const Row rows[] = {
        {BUTTON_LEFT, 276, 0, -32768}, {BUTTON_RIGHT, 275, 0, 32767}, {BUTTON_UP, 273, 1, -32768},
        {BUTTON_DOWN, 274, 1, 32767},  {BUTTON_JUMP, 122, -1, 0},     {BUTTON_ATTACK, 120, -1, 1},
    };
    for (const Row& row : rows) {
        // The joystick is present in both passes, and start_input clears the state between them,
        // so nothing held in one pass reaches the next.
        for (bool by_joystick : {false, true}) {
            start_input(true);
            if (!by_joystick) {
                headless::set_key(row.key, true);
            } else if (row.axis >= 0) {
                headless::set_joystick_axis(0, row.axis, row.value);
            } else {
                headless::set_joystick_button(0, row.value, true);
            }
            update_buttons();
            // Checks all the buttons, not just the expected one, so an input that also triggers
            // another button fails.
            for (int32_t b = 0; b < BUTTON_COUNT; ++b) {
                EXPECT_EQ(buttons[b].hold, b == row.button ? 0 : -1)
                    << "button " << b << " for row " << row.button << (by_joystick ? " by joystick" : " by key");
            }
        }
    }
}

TEST(Buttons, AxisThresholdIsInclusiveAtHalfTravel) {
    struct Case {
        int axis;
        int16_t value;
        int32_t button;
        bool active;
    };
    // 16384 is half of the axis range. That value counts as pressed in either direction and 16383
    // does not. The last case checks that a leftward push does not press right.
    const Case cases[] = {
        {0, -16384, BUTTON_LEFT, true},  {0, -16383, BUTTON_LEFT, false}, {0, 16384, BUTTON_RIGHT, true},
        {0, 16383, BUTTON_RIGHT, false}, {1, -16384, BUTTON_UP, true},    {1, -16383, BUTTON_UP, false},
        {1, 16384, BUTTON_DOWN, true},   {1, 16383, BUTTON_DOWN, false},  {0, -16384, BUTTON_RIGHT, false},
    };
    for (const Case& c : cases) {
        start_input(true);
        headless::set_joystick_axis(0, c.axis, c.value);
        update_buttons();
        EXPECT_EQ(buttons[c.button].hold, c.active ? 0 : -1) << "axis " << c.axis << " at " << c.value;
    }
}

TEST(Buttons, InputCodesActivateOnlyWhereTheyExist) {
    struct Case {
        int32_t code;
        bool active;
    };
    // One stride above the base selects joystick 1, the only one present. Its axes are pushed
    // right and up, so the left and down codes stay inactive. Buttons 0 to 11 are held, so
    // sub-code JOY_BUTTON_BASE + 11 is active and + 12 is not.
    const Case cases[] = {
        {-1, false},
        {0, true},     // key code 0 (held below)
        {511, false},  // a key that is up
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_LEFT, false},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_RIGHT, true},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_UP, true},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_DOWN, false},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + 4, false},  // sub-codes 4..7 mean nothing
        {JOY_CODE_BASE + JOY_CODE_STRIDE + 7, false},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_BUTTON_BASE, true},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_BUTTON_BASE + 11, true},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + JOY_BUTTON_BASE + 12, false},
        {JOY_CODE_BASE + JOY_CODE_STRIDE + 63, false},
        {JOY_CODE_BASE + 4 * JOY_CODE_STRIDE + JOY_BUTTON_BASE, false},  // joystick 4 does not exist
        {JOY_CODE_BASE + 8 * JOY_CODE_STRIDE + JOY_BUTTON_BASE, false},
        {1024 + 122, false},
    };
    for (const Case& c : cases) {
        test::reset_game_state();
        headless::set_joystick_present(1, true);
        open_joysticks();
        reset_bindings();
        // Written after reset_bindings so that the code is still in place when sampled. The spare
        // button has no other binding, so its hold depends on this code alone.
        buttons[SPARE_BUTTON].bindings[2] = c.code;
        // Key code 0 is held to show that 0 is a real key; -1 is the code that never activates.
        headless::set_key(0, true);
        headless::set_joystick_axis(1, 0, 32767);
        headless::set_joystick_axis(1, 1, -32768);
        for (int b = 0; b < 12; ++b) headless::set_joystick_button(1, b, true);
        update_buttons();
        EXPECT_EQ(buttons[SPARE_BUTTON].hold, c.active ? 0 : -1) << "code " << c.code;
    }
}

TEST(Buttons, WithoutAJoystickOnlyTheKeyboardCounts) {
    // Values on an absent joystick, and on one plugged in after start-up, are never read.
    for (bool plugged_in_later : {false, true}) {
        start_input(false);
        // The joystick was absent when open_joysticks ran, so turning it on now must not make its
        // inputs count.
        if (plugged_in_later) headless::set_joystick_present(0, true);
        // With an open joystick, these two inputs would press left and jump.
        headless::set_joystick_axis(0, 0, -32768);
        headless::set_joystick_button(0, 0, true);
        update_buttons();
        EXPECT_EQ(buttons[BUTTON_LEFT].hold, -1);
        EXPECT_EQ(buttons[BUTTON_JUMP].hold, -1);
        // The same jump button then answers to its key, so the -1 above came from the ignored
        // joystick and not from a missing binding.
        headless::set_key(KEY_Z, true);
        update_buttons();
        EXPECT_EQ(buttons[BUTTON_JUMP].hold, 0);
    }
}

}  // namespace
}  // namespace vorlank
