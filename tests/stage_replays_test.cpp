// The clearing replays: one recorded script per stage (assets/replays), each clearing its
// stage from the start without a hit, and the three of a difficulty making a whole run.
// Any change to the rules, the stages or the random numbers that alters play breaks them;
// remake them with vorlank-replaymaker once the change is meant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "play.h"
#include "screens/results_scene.h"
#include "screens/screens_state.h"
#include "script.h"
#include "support/test_support.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

runner::Script replay(int32_t stage_number) {
    char path[256];
    std::snprintf(path, sizeof path, "%s/stg_%02d.script", VORLANK_REPLAY_DIR, stage_number);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    runner::Script script;
    std::string error;
    EXPECT_TRUE(runner::parse_script(text.str(), script, error)) << path << ": " << error;
    return script;
}

void begin(const runner::Script& script) {
    test::reset_game_state(script.seed);
    runner::begin_run(script);
    media::headless::set_recording(false);
}

// Plays the frames; false as soon as the player is hurt.
bool play_unhurt(const runner::Script& script) {
    for (uint8_t held : script.frames) {
        runner::play_frame(held);
        if (player.hearts < HEARTS_MAX) return false;
    }
    return true;
}

class StageReplay : public ::testing::TestWithParam<int32_t> {};

TEST_P(StageReplay, ClearsItsStageWithoutAHit) {
    const int32_t index = GetParam() % 10;
    const runner::Script script = replay(GetParam());
    ASSERT_FALSE(script.frames.empty());
    EXPECT_EQ(script.stage, index);
    begin(script);
    EXPECT_TRUE(play_unhurt(script)) << "hurt in stage " << GetParam();
    EXPECT_EQ(player.dead, 0);
    EXPECT_EQ(stage_index, index + 1);  // the clear moved the run on to the next stage
    if (index == 2) EXPECT_EQ(scene, SCENE_RESULTS);
    else EXPECT_EQ(scene, SCENE_GAMEPLAY);
}

INSTANTIATE_TEST_SUITE_P(NineStages, StageReplay, ::testing::Values(0, 1, 2, 10, 11, 12, 20, 21, 22));

class RunReplay : public ::testing::TestWithParam<int32_t> {};

TEST_P(RunReplay, ThreeStagesInARowReachTheResults) {
    const int32_t run_difficulty = GetParam();
    runner::Script scripts[3];
    for (int32_t index = 0; index < 3; ++index) scripts[index] = replay(10 * run_difficulty + index);
    begin(scripts[0]);
    for (int32_t index = 0; index < 3; ++index) {
        // Each script starts where the one before left the random generator, which is
        // why it also plays alone exactly as it does here.
        EXPECT_EQ(random_state, scripts[index].seed) << "before stage index " << index;
        EXPECT_EQ(difficulty, run_difficulty);
        ASSERT_TRUE(play_unhurt(scripts[index])) << "hurt in stage index " << index;
        EXPECT_EQ(stage_index, index + 1);
    }
    EXPECT_EQ(scene, SCENE_RESULTS);
    EXPECT_GT(score, 3 * 10000);  // three clear bonuses and the hits on the way

    // The results page enters the run and writes it to "save" at once; play it in a
    // directory of its own so that no real save file is touched.
    const std::filesystem::path home = std::filesystem::current_path();
    char scratch[] = "/tmp/vorlank-replay-results-XXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    std::filesystem::current_path(scratch);
    for (int32_t frame = 0; frame < 30; ++frame) runner::play_frame(0);
    EXPECT_EQ(new_rank, 0);
    EXPECT_EQ(save_data.cleared[run_difficulty], 1);
    EXPECT_EQ(save_data.high_scores[run_difficulty][0], score);
    std::ifstream saved("save", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(saved)), {});
    SaveData on_disk{};
    decode_save(bytes.data(), bytes.size(), on_disk);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(SAVE_FILE_SIZE));
    EXPECT_EQ(on_disk.high_scores[run_difficulty][0], score);
    std::filesystem::current_path(home);
    std::filesystem::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Difficulties, RunReplay, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace vorlank
