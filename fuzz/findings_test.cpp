// Faults that the soak and the fuzzers found, each pinned down where it happened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

#include "core/core_state.h"
#include "core/scene.h"
#include "play/stage_flow.h"
#include "support/test_support.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

constexpr int32_t SCORE_MAX = std::numeric_limits<int32_t>::max();

// A player standing in the open with a walker on top of it.
void walker_on_player() {
    test::reset_game_state(3);
    player.x = 100;
    player.y = 100;
    player.hearts = HEARTS_MAX;
    spawn_enemy(ENEMY_WALKER, player.x, player.y, 0, 0, 0, 0);
}

// A last heart lost to the view's edge or a fall leaves the player vulnerable, and the
// death only starts in the next player update: an enemy touching in between must not
// take the hearts below 0, or the death test (hearts 0) never fires.
TEST(SoakFindings, TouchAfterTheLastHeartKeepsHeartsAtZeroAndTheDeathStarts) {
    walker_on_player();
    player.hearts = 0;
    player.vulnerable = 1;
    update_enemies();
    EXPECT_EQ(player.hearts, 0);
    update_player();
    EXPECT_EQ(player.dead, 1);
}

// A score that would pass the int32 maximum stays there instead of wrapping negative.
TEST(SoakFindings, ScoreSaturatesOnEveryAddition) {
    // An enemy hit.
    walker_on_player();
    player.vulnerable = 0;
    enemies[0].appear_mode = 0;
    spawn_attack_box(ATTACK_SLASH, enemies[0].x, enemies[0].y, 1);
    score = SCORE_MAX - 10;
    update_enemies();
    EXPECT_EQ(score, SCORE_MAX) << "enemy hit";

    // The stage clear bonus.
    test::reset_game_state(3);
    reset_player_for_stage();
    player.x = 0;
    player.y = 0;
    player.autopilot = AUTOPILOT_OFF;
    player.hearts = HEARTS_MAX;
    goal_reached = 1;
    score = SCORE_MAX - 10;
    update_player();
    ASSERT_EQ(player.stage_cleared, 1);
    EXPECT_EQ(score, SCORE_MAX) << "clear bonus";
}

// Time limits from a stage file are any int32; in frames they must neither wrap nor
// count down from below zero.
TEST(FuzzFindings, TimeLimitInFramesSaturates) {
    struct Case {
        int32_t limit, frames;
    };
    const Case cases[] = {
        {100, 6000}, {SCORE_MAX / FRAMES_PER_SECOND + 1, SCORE_MAX}, {SCORE_MAX, SCORE_MAX},
        {-1, 0},     {std::numeric_limits<int32_t>::min(), 0},
    };
    // Where no stage file can be found, so the stage start keeps the image as it is.
    char scratch[] = "/tmp/vorlank-findings-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        test::reset_game_state(3);
        stage_data.time_limit = c.limit;
        start_stage();
        EXPECT_EQ(time_left, c.frames);
    }
    std::filesystem::current_path(old_cwd);
    std::filesystem::remove_all(scratch);
}

// A scroll limit far beyond any stage, active at once: the camera's step grows with the
// square of the distance and threw the view past what an int32 origin can hold.
TEST(FuzzFindings, FarScrollLimitKeepsTheViewInsideTheWorld) {
    constexpr double WORLD_EDGE = 1 << 30;
    test::reset_game_state(3);
    limit_left = 0;
    limit_top = 15925248;
    for (int frame = 0; frame < 60; ++frame) {
        update_camera();
        ASSERT_LE(std::fabs(camera.x), WORLD_EDGE);
        ASSERT_LE(std::fabs(camera.y), WORLD_EDGE);
        ASSERT_GE(camera.y, limit_top + 120.0) << "the limit still holds";
    }
}

}  // namespace
}  // namespace vorlank
