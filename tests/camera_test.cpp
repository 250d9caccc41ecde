// The camera's follow spring, limits, pans, auto-scroll and shake, frame by frame.
#include "world/stage/camera.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/random.h"
#include "support/test_support.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state(5);
        reset_camera();
        player.x = camera.x;
        player.y = camera.y;
    }

    static void frame() {
        advance_camera_script();
        update_camera();
    }

    static void place_camera(double x, double y) {
        camera.x = x;
        camera.y = y;
        player.x = x;
        player.y = y;
    }
};

TEST_F(CameraTest, ResetKeepsViewAndShake) {
    camera = Camera{900, 700, 3, -2, 901, 650, 77, 12, 9};
    limit_left = 5;
    pending_bottom = 3;
    pan_flags = SCROLL_ON | SCROLL_X;
    auto_scroll_flags = SCROLL_ON | SCROLL_Y;
    wave_cleared = 1;
    reset_camera();
    EXPECT_DOUBLE_EQ(camera.x, 160);
    EXPECT_DOUBLE_EQ(camera.y, 160);
    EXPECT_DOUBLE_EQ(camera.vx, 0);
    EXPECT_DOUBLE_EQ(camera.vy, 0);
    EXPECT_EQ(camera.wobble_x, 0);
    EXPECT_EQ(camera.wobble_y, 0);
    EXPECT_EQ(camera.view_x, 901);
    EXPECT_EQ(camera.view_y, 650);
    EXPECT_EQ(camera.shake, 9);
    EXPECT_EQ(limit_left, -1);
    EXPECT_EQ(pending_bottom, -1);
    EXPECT_EQ(pan_flags, 0);
    EXPECT_EQ(auto_scroll_flags, 0);
    EXPECT_EQ(wave_cleared, 0);
}

// First frame after a stage start: spring 1.0 less friction 0.2, and a step of
// (800 + 100) * (100 + 0.8) * 0.8 * 0.00004 with both wobbles at phase 0.
TEST_F(CameraTest, FirstFollowStep) {
    player.x = 260;
    seed_random(21);
    const int32_t first = random_int();
    const int32_t second = random_int();
    seed_random(21);

    update_camera();
    EXPECT_NEAR(camera.vx, 0.8, 1e-12);
    EXPECT_NEAR(camera.x, 160 + 2.90304, 1e-9);
    EXPECT_DOUBLE_EQ(camera.y, 160);
    EXPECT_DOUBLE_EQ(camera.vy, 0);
    EXPECT_EQ(camera.view_x, 162);
    EXPECT_EQ(camera.view_y, 160);
    EXPECT_EQ(camera.wobble_x, 1 + first % 4);
    EXPECT_EQ(camera.wobble_y, 1 + second % 4);
}

TEST_F(CameraTest, WobbleWrapsWithinOneTurn) {
    camera.wobble_x = 255;
    update_camera();
    EXPECT_GE(camera.wobble_x, 0);
    EXPECT_LE(camera.wobble_x, 3);
}

TEST_F(CameraTest, LeftLimitZeroHoldsTheView) {
    limit_left = 0;
    camera.x = 600;
    player.x = -500;
    for (int32_t i = 0; i < 600; ++i) {
        update_camera();
        ASSERT_GE(camera.x, 160) << "frame " << i;
    }
    EXPECT_DOUBLE_EQ(camera.x, 160);
    EXPECT_EQ(camera.view_x, 160);
}

TEST_F(CameraTest, TopAndBottomLimitsBothInForceBottomWins) {
    limit_top = 100;
    limit_bottom = 300;  // closer together than a screen
    player.y = 0;
    for (int32_t i = 0; i < 200; ++i) update_camera();
    EXPECT_DOUBLE_EQ(camera.y, 180);
}

TEST_F(CameraTest, PendingRightLimitWaitsUntilTheViewIsInside) {
    place_camera(900, 160);
    pending_right = 1000;
    for (int32_t i = 0; i < 10; ++i) update_camera();
    EXPECT_EQ(limit_right, -1);

    player.x = 300;
    bool seen_inside = false;
    for (int32_t i = 0; i < 400; ++i) {
        seen_inside = seen_inside || camera.x <= 840;
        update_camera();
        ASSERT_EQ(limit_right == 1000, seen_inside) << "frame " << i;
    }
    EXPECT_TRUE(seen_inside);
    EXPECT_EQ(pending_right, 1000);
}

// Limits and pans at the ends of the int32 range, as a stage file may hold them: the sums
// with half the view are made where they cannot wrap, so a pending limit far below the
// view stays pending instead of wrapping into force and throwing the view to the edge.
// The sanitizer build runs this too, where a wrapped sum would stop the test.
TEST_F(CameraTest, LimitsAtTheEndsOfTheRangeNeverWrap) {
    place_camera(400, 300);
    pending_bottom = INT32_MIN + 100;  // not a limit: negative values mean none
    pending_top = INT32_MAX;
    pending_left = INT32_MAX - 50;
    pending_right = INT32_MAX;
    for (int32_t i = 0; i < 60; ++i) frame();
    EXPECT_EQ(limit_top, -1) << "a top edge at the end of the range is below the view";
    EXPECT_EQ(limit_left, -1);
    EXPECT_EQ(limit_bottom, -1);
    EXPECT_EQ(limit_right, INT32_MAX) << "the view is left of it, so it is in force at once";
    EXPECT_NEAR(camera.x, 400, 1);
    EXPECT_NEAR(camera.y, 300, 1);

    // Limits in force at the far end hold the view inside them, far out but representable.
    limit_top = INT32_MAX - 1000;
    limit_bottom = INT32_MAX;
    for (int32_t i = 0; i < 5; ++i) frame();
    EXPECT_LE(camera.y, double{1 << 30});
    EXPECT_EQ(camera.view_y, static_cast<int32_t>(camera.y));

    // A pan to the far corner pulls the view to the world's edge and no further.
    limit_top = limit_bottom = limit_right = -1;
    pending_top = pending_right = -1;
    pan_flags = SCROLL_ON | SCROLL_X | SCROLL_Y;
    pan_x = INT32_MIN;
    pan_y = INT32_MAX;
    for (int32_t i = 0; i < 30; ++i) frame();
    EXPECT_DOUBLE_EQ(camera.x, -double{1 << 30});
    EXPECT_DOUBLE_EQ(camera.y, double{1 << 30});
    EXPECT_EQ(camera.view_x, -(1 << 30));
    EXPECT_EQ(pan_offset_of(2147483647.0), -INT32_MAX) << "the sound pan of a far enemy is held, not wrapped";
}

TEST_F(CameraTest, GoalPanIsInertOutOfReachThenArrives) {
    place_camera(2840, 160);
    pan_flags = SCROLL_ON | SCROLL_X | PAN_GOAL;
    pan_x = 3000;
    for (int32_t i = 0; i < 30; ++i) frame();
    EXPECT_DOUBLE_EQ(camera.x, 2840);
    EXPECT_EQ(pan_flags, SCROLL_ON | SCROLL_X | PAN_GOAL);
    EXPECT_EQ(goal_reached, 0);

    // The player draws the camera into reach; only the pan can carry it past 2950.
    player.x = 2870;
    double furthest = camera.x;
    int32_t frames = 0;
    while (goal_reached == 0 && frames < 2000) {
        const bool arrived = std::fabs(camera.x - 3000) < 48;
        frame();
        ++frames;
        ASSERT_EQ(goal_reached == 1, arrived) << "frame " << frames;
        furthest = std::fmax(furthest, camera.x);
    }
    EXPECT_EQ(goal_reached, 1);
    EXPECT_GT(furthest, 2950);
    EXPECT_EQ(pan_flags, 0);
    EXPECT_EQ(auto_scroll_state, AUTO_SCROLL_JOIN);
}

TEST_F(CameraTest, PanReleasesWithin24) {
    pan_flags = SCROLL_ON | SCROLL_X;
    pan_x = 400;
    int32_t frames = 0;
    while (pan_flags != 0 && frames < 2000) {
        const bool near = std::fabs(camera.x - 400) < 24;
        frame();
        ++frames;
        ASSERT_EQ(pan_flags == 0, near) << "frame " << frames;
    }
    EXPECT_EQ(pan_flags, 0);
    EXPECT_EQ(auto_scroll_state, AUTO_SCROLL_JOIN);
    EXPECT_EQ(goal_reached, 0);
}

// One step of the script with a pan in charge, far from its point.
TEST_F(CameraTest, PanMeetsAutoScroll) {
    struct Case {
        const char* name;
        int32_t pan, state, cleared;
        int32_t end_pan, end_flags, end_state;
    };
    const int32_t pan = SCROLL_ON | SCROLL_X;
    const int32_t scroll = SCROLL_ON | SCROLL_X;
    const Case cases[] = {
        {"running scroll cancels pan", pan, AUTO_SCROLL_LOCKED, 0, 0, scroll, AUTO_SCROLL_JOIN},
        {"joining scroll cancels pan", pan, AUTO_SCROLL_JOIN, 0, 0, scroll, AUTO_SCROLL_JOIN},
        {"waiting scroll leaves pan", pan, AUTO_SCROLL_WAIT, 0, pan, scroll, AUTO_SCROLL_WAIT},
        {"cleared wave ends scroll", pan, AUTO_SCROLL_LOCKED, 1, pan, 0, AUTO_SCROLL_LOCKED},
        {"goal pan ends scroll", pan | PAN_GOAL, AUTO_SCROLL_LOCKED, 0, pan | PAN_GOAL, 0, AUTO_SCROLL_LOCKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place_camera(1000, 160);
        pan_flags = c.pan;
        pan_x = 1100;
        auto_scroll_flags = scroll;
        auto_scroll_state = c.state;
        wave_cleared = c.cleared;
        advance_camera_script();
        EXPECT_EQ(pan_flags, c.end_pan);
        EXPECT_EQ(auto_scroll_flags, c.end_flags);
        EXPECT_EQ(auto_scroll_state, c.end_state);
    }
}

TEST_F(CameraTest, ClearedWaveSpeedsUpAutoScroll) {
    auto_scroll_flags = SCROLL_ON | SCROLL_X | SCROLL_Y;
    auto_scroll_state = AUTO_SCROLL_LOCKED;
    auto_scroll_vx = 0.4;
    auto_scroll_vy = 0;
    auto_scroll_x = 500;
    advance_camera_script();
    EXPECT_DOUBLE_EQ(auto_scroll_vx, 0.4);
    EXPECT_DOUBLE_EQ(auto_scroll_x, 500.4);

    wave_cleared = 1;
    advance_camera_script();
    EXPECT_NEAR(auto_scroll_vx, 0.48, 1e-12);
    advance_camera_script();
    EXPECT_NEAR(auto_scroll_vx, 0.56, 1e-12);
    EXPECT_NEAR(auto_scroll_x, 500.4 + 0.48 + 0.56, 1e-9);
    EXPECT_DOUBLE_EQ(auto_scroll_vy, 0);

    auto_scroll_state = AUTO_SCROLL_WAIT;
    advance_camera_script();
    EXPECT_NEAR(auto_scroll_x, 500.4 + 0.48 + 0.56, 1e-9);
}

// x-only auto-scroll: the camera follows the player until it comes within 24 of the
// point, eases onto it, then rides it (set onto the point, then one move step of the
// braked velocity); y stays with the player's spring, which rests within 20 of it.
TEST_F(CameraTest, AutoScrollWaitsJoinsAndLocks) {
    auto_scroll_flags = SCROLL_ON | SCROLL_X;
    auto_scroll_state = AUTO_SCROLL_WAIT;
    auto_scroll_x = 300;
    auto_scroll_vx = 1;
    player.x = 400;
    player.y = 260;
    int32_t previous = auto_scroll_state;
    int32_t frames = 0;
    while (auto_scroll_state != AUTO_SCROLL_LOCKED && frames < 3000) {
        frame();
        ++frames;
        ASSERT_LE(auto_scroll_state - previous, 1) << "frame " << frames;
        ASSERT_GE(auto_scroll_state, previous) << "frame " << frames;
        if (auto_scroll_state == AUTO_SCROLL_WAIT) {
            ASSERT_DOUBLE_EQ(auto_scroll_x, 300);
        }
        previous = auto_scroll_state;
    }
    ASSERT_EQ(auto_scroll_state, AUTO_SCROLL_LOCKED);
    for (int32_t i = 0; i < 300; ++i) frame();
    EXPECT_NEAR(camera.x, auto_scroll_x, 0.05);
    EXPECT_NEAR(camera.vx, 0.8, 1e-12);
    EXPECT_LT(std::fabs(camera.y - 260), 20);
}

TEST_F(CameraTest, ShakeOffsetsTheView) {
    camera.shake = 15;
    const int32_t expected[] = {7, 0, -7, 0, 5, 0, -4, 0, 2, 0, -2, 0, 0, 0, 0};
    for (int32_t i = 0; i < 15; ++i) {
        update_camera();
        EXPECT_EQ(camera.view_y - 160, expected[i]) << "frame " << i;
    }
    EXPECT_EQ(camera.shake, 0);
}

}  // namespace
}  // namespace vorlank
