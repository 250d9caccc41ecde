// The run's stage sequence, the stage reset and the gameplay scene's frame: time limit,
// hit stop, world frame counter and drawing, on a small stage written to a scratch dir.
#include "play/stage_flow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "shell/dispatch.h"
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

namespace headless = media::headless;

// Comes back as the 3 in "data/bgm3.ogg" in the expected music log.
constexpr int32_t FIXTURE_MUSIC = 3;
// In seconds, while time_left counts frames, 60 to the second: a stage starts with 6000.
constexpr int32_t FIXTURE_TIME_LIMIT = 100;

TEST(StageSequence, PicksTheStageOfDifficultyAndIndex) {
    struct Case {
        int32_t difficulty, stage_index, stage_number;
    };
    // For difficulties 0 to 2 and indices 0 to 2 the number is difficulty * 10 + index, so 1 and 2
    // give 12. Index 3, one past the last stage, gives 92 and stands for a finished run. Anything
    // outside these ranges gives 90, including a bad difficulty with a valid index.
    const Case cases[] = {
        {0, 0, 0},  {0, 2, 2},  {1, 2, 12},  {2, 0, 20}, {2, 2, 22},  {0, 3, 92},
        {2, 3, 92}, {3, 0, 90}, {-1, 0, 90}, {0, 4, 90}, {0, -1, 90}, {1, 100, 90},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stage_number_for(c.difficulty, c.stage_index), c.stage_number)
            << "difficulty " << c.difficulty << " index " << c.stage_index;
    }
}

// A stage with nothing in it but its music and time limit, as data/stg_00 of a scratch
// directory, so the world's own updates run on empty tables.
class StageFlowTest : public ::testing::Test {
protected:
    // The stage file is written through an absolute path first, and the working directory changes
    // last. After that the relative path the loader uses finds this file instead of the game's own
    // stage 0.
    void SetUp() override {
        test::reset_game_state(1);
        old_dir_ = std::filesystem::current_path();
        char pattern[] = "/tmp/vorlank_flow_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ / "data");
        // Zeroed, so it has no events, shapes or formation entries; only the two fields set below
        // differ from 0.
        StageData data{};
        data.music_number = FIXTURE_MUSIC;
        data.time_limit = FIXTURE_TIME_LIMIT;
        uint8_t bytes[STAGE_FILE_SIZE];
        encode_stage(data, bytes);
        std::FILE* file = std::fopen((dir_ / "data/stg_00").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, file), sizeof bytes);
        std::fclose(file);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Steps out of the scratch directory before removing it.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }

    // The first frame of a run on EASY, as the title menu starts it.
    void enter_first_stage() {
        difficulty = 0;
        stage_index = 0;
        player.hearts = 3;
        scene = SCENE_GAMEPLAY;
        // Asks the scene to run its entry step, so the call below starts the stage as well as
        // running a frame.
        scene_enter = 1;
        run_scene_frame();
    }

    // Sets the clock, runs one frame and tells whether that frame asked for the warning sound. The
    // frame counts down before it tests, so 601 is judged as 600.
    bool ticked_in_frame_from(int32_t frames_left) {
        time_left = frames_left;
        run_scene_frame();
        return sound_requests[SOUND_TIME_WARNING].requested == 1;
    }

    std::filesystem::path old_dir_, dir_;
};

TEST_F(StageFlowTest, StageStartEmptiesTheWorldAndResetsTheStage) {
    // Leftovers of a previous stage in every table.
    enemies[7].type = 3;
    // The cursors stand one past the slots filled here, as after a spawn. The slots are not the
    // first ones, so a reset that clears only the start of a table would be caught.
    enemy_cursor = 9;
    formations[2].type = 1;
    formation_cursor = 3;
    stage_objects[5].type = 8;
    stage_object_cursor = 6;
    effects[100].kind = 2;
    effect_cursor = 101;
    attack_boxes[4].kind = 1;
    attack_box_cursor = 5;
    camera = Camera{900, 50, 3, -2, 900, 50, 4, 5, 7};
    limit_left = pending_right = 100;
    auto_scroll_flags = SCROLL_ON;
    wave_cleared = pan_flags = goal_reached = 1;
    hit_stop = 4;
    world_frame = 500;
    player.stage_cleared = 1;
    player.dead = 1;
    // A long hold, to be replaced by -1 and not by 0.
    for (int32_t& hold : player.button_hold) hold = 40;
    // With music marked as loaded, the start has to halt and free it before loading the next,
    // which the order of the music log shows.
    music_loaded = 1;
    difficulty = 0;
    stage_index = 0;
    // Not the 3 that a new run gets, so a start that refilled the hearts would be noticed.
    player.hearts = 2;

    // Called directly and not through a frame, so the values below are those of the reset itself:
    // the clock has not yet lost a frame and the wipe has not yet moved.
    start_stage();

    EXPECT_EQ(stage_number, 0);
    EXPECT_EQ(time_left, FIXTURE_TIME_LIMIT * 60);
    // Fully closed and about to open. At the 16 px per frame seen in the hit stop test, it takes
    // 20 frames to clear.
    EXPECT_EQ(wipe_width, 320);
    EXPECT_EQ(wipe_closing, 0);
    EXPECT_EQ(enemies[7].type, 0);
    EXPECT_EQ(enemy_cursor, 0);
    EXPECT_EQ(formations[2].type, 0);
    EXPECT_EQ(formation_cursor, 0);
    EXPECT_EQ(stage_objects[5].type, 0);
    EXPECT_EQ(stage_object_cursor, 0);
    EXPECT_EQ(effects[100].kind, 0);
    EXPECT_EQ(effect_cursor, 0);
    EXPECT_EQ(attack_boxes[4].kind, 0);
    EXPECT_EQ(attack_box_cursor, 0);
    EXPECT_EQ(camera.x, 160.0);
    EXPECT_EQ(camera.y, 160.0);
    EXPECT_EQ(camera.vx, 0.0);
    EXPECT_EQ(camera.wobble_y, 0);
    EXPECT_EQ(camera.view_x, 900) << "the view origin is kept";
    EXPECT_EQ(camera.shake, 7) << "the shake is kept";
    // The limits go back to -1, unlike the flags and cursors, which go back to 0.
    EXPECT_EQ(limit_left, -1);
    EXPECT_EQ(pending_right, -1);
    EXPECT_EQ(auto_scroll_flags, 0);
    EXPECT_EQ(wave_cleared + pan_flags + goal_reached, 0);
    EXPECT_EQ(hit_stop, 0);
    EXPECT_EQ(world_frame, 0);
    EXPECT_EQ(player.stage_cleared, 0);
    EXPECT_EQ(player.dead, 0);
    for (int32_t hold : player.button_hold) EXPECT_EQ(hold, -1);
    EXPECT_EQ(player.hearts, 2) << "hearts carry over between stages";
    const std::vector<std::string> expected_music = {"halt", "free (none)", "load data/bgm3.ogg", "play -1 (none)"};
    EXPECT_EQ(headless::music_log(), expected_music);
    EXPECT_EQ(music_loaded, 1);
}

TEST_F(StageFlowTest, ACompletedRunGoesToTheResultsWithoutUpdatingOrDrawing) {
    for (int32_t run_difficulty : {0, 2, 5}) {
        difficulty = run_difficulty;
        // Index 3 is a run with its three stages done. Difficulty 5 does not exist, so it ends the
        // run even at index 0; both kinds of number must be at least STAGE_NONE.
        stage_index = run_difficulty == 5 ? 0 : 3;
        world_frame = 1234;
        time_left = 50;
        // Set again in each round, because the round before has left the scene at the results.
        scene = SCENE_GAMEPLAY;
        scene_enter = 1;
        headless::clear_music_log();
        // The swap count keeps growing over the test, so it is compared with its value before the
        // frame and not with 0.
        const uint64_t swaps = headless::swap_count();
        run_scene_frame();
        EXPECT_GE(stage_number, STAGE_NONE);
        EXPECT_EQ(scene, SCENE_RESULTS);
        // Still 1 after the change of scene, so the results scene will run its own entry step.
        EXPECT_EQ(scene_enter, 1);
        EXPECT_EQ(world_frame, 1234);
        EXPECT_EQ(time_left, 50);
        EXPECT_EQ(headless::swap_count(), swaps);
        EXPECT_TRUE(headless::music_log().empty());
    }
}

TEST_F(StageFlowTest, TimeWarningTicksAtTheLastTenSecondsAndAtZero) {
    enter_first_stage();
    struct Case {
        int32_t frames_left_before;  // the frame counts down by one first
        bool tick;
    };
    // After the countdown, 601 is 600 frames or exactly 10 s and ticks, while 661 is 11 s and too
    // early. 600 becomes 599, which is no whole second. 541 and 61 tick at 9 s and 1 s, and 1
    // ticks at 0. The false cases after true ones also show that a request does not linger into
    // the next frame.
    const Case cases[] = {{661, false}, {602, false}, {601, true}, {600, false},
                          {541, true},  {61, true},   {60, false}, {1, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ticked_in_frame_from(c.frames_left_before), c.tick) << "from " << c.frames_left_before;
    }
    // Relies on the last case being the one that runs the clock out; a case added after it would
    // change both values.
    EXPECT_EQ(time_left, 0);
    EXPECT_EQ(player.hearts, 0) << "running out of time takes every heart";
}

TEST_F(StageFlowTest, ClearedStageStopsTheClock) {
    enter_first_stage();
    player.stage_cleared = 1;
    time_left = 300;  // stopped on a whole second: the warning must not repeat every frame
    for (int f = 0; f < 10; ++f) {
        run_scene_frame();
        EXPECT_EQ(sound_requests[SOUND_TIME_WARNING].requested, 0) << "frame " << f;
    }
    EXPECT_EQ(time_left, 300);
}

TEST_F(StageFlowTest, HitStopFreezesTheWorldButNotTheClockOrTheWipe) {
    enter_first_stage();
    const int32_t frame_before = world_frame;
    const int32_t time_before = time_left;
    const int32_t wipe_before = wipe_width;
    const double player_x = player.x;
    // Three frozen frames count this down to 2, 1 and 0, and the world moves again only in the
    // fourth.
    hit_stop = 3;
    const uint64_t swaps = headless::swap_count();
    run_scene_frame();
    EXPECT_EQ(hit_stop, 2);
    EXPECT_EQ(world_frame, frame_before);
    EXPECT_EQ(player.x, player_x);
    EXPECT_EQ(time_left, time_before - 1);
    EXPECT_EQ(wipe_width, wipe_before - 16);
    EXPECT_EQ(headless::swap_count(), swaps + 1) << "the frozen frame is still drawn";
    run_scene_frame();
    run_scene_frame();
    EXPECT_EQ(hit_stop, 0);
    EXPECT_EQ(world_frame, frame_before);
    run_scene_frame();
    EXPECT_EQ(world_frame, frame_before + 1);
    // The position must differ from the one before the hit stop, which shows that the unchanged
    // value during the freeze was not just a player standing still.
    EXPECT_NE(player.x, player_x) << "the player flies in again";
}

TEST_F(StageFlowTest, WorldFrameWrapsAt19200) {
    enter_first_stage();
    // The counter takes the values 0 to 19199, so two frames from here it must read 0 and never
    // 19200.
    world_frame = 19198;
    std::vector<int32_t> seen;
    for (int f = 0; f < 3; ++f) {
        run_scene_frame();
        seen.push_back(world_frame);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{19199, 0, 1}));
}

TEST_F(StageFlowTest, SkippedFrameUpdatesButDrawsNothing) {
    enter_first_stage();
    const int32_t frame_before = world_frame;
    const uint64_t swaps = headless::swap_count(), clears = headless::clear_count();
    // Forgets the quads of the entry frame, so any quad found below would come from the skipped
    // one.
    headless::clear_quads();
    frame_skip = 1;
    run_scene_frame();
    EXPECT_EQ(world_frame, frame_before + 1);
    EXPECT_EQ(headless::swap_count(), swaps);
    EXPECT_EQ(headless::clear_count(), clears);
    EXPECT_TRUE(headless::quads().empty());
    // Drawing must resume with the next frame, which shows that skipping leaves nothing behind
    // that holds it back.
    frame_skip = 0;
    run_scene_frame();
    EXPECT_EQ(headless::swap_count(), swaps + 1);
}

}  // namespace
}  // namespace vorlank
