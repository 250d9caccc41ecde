// A small stage played through the real game loop: the player flies in, kills the one
// enemy of a formation with the attack button, walks to the goal, clears and leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "shell/dispatch.h"
#include "support/test_support.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

constexpr int KEY_RIGHT = 275;
constexpr int KEY_ATTACK = 120;     // X
constexpr int32_t GROUND_TYPE = 8;  // shape 1
constexpr int32_t FORMATION_TYPE = 1;

void add_event(StageData& data, int32_t x, int32_t y, int32_t kind, int32_t param) {
    StageEvent& event = data.events[data.event_count++];
    event = StageEvent{};
    event.x = x;
    event.y = y;
    event.kind = static_cast<uint8_t>(kind);
    event.param = static_cast<int8_t>(param);
}

// Three long floors, a formation of one walker that appears right of the landing spot,
// and the goal pan further right. The par decides whether the kill is a wave bonus.
StageData fixture_stage(int32_t par) {
    StageData data{};
    data.music_number = 1;
    data.time_limit = 120;
    data.object_shapes[1] = ObjectShape{320, 16, 0, 0, 64, 32};
    add_event(data, 0, 0, EVENT_SCROLL_LIMIT, 0);  // the view's left edge stays at 0
    add_event(data, 0, 200, EVENT_OBJECT, GROUND_TYPE);
    add_event(data, 100, 172, EVENT_FORMATION, FORMATION_TYPE);
    add_event(data, 400, 200, EVENT_OBJECT, GROUND_TYPE);
    // Far enough right that the entry flight never takes the goal as its target.
    add_event(data, 700, 160, EVENT_CAMERA_PAN, 21);
    add_event(data, 800, 200, EVENT_OBJECT, GROUND_TYPE);
    // The view stops with the goal at its centre, so the player can fly out of it.
    add_event(data, 860, 0, EVENT_SCROLL_LIMIT, 1);
    data.formation_entry_counts[FORMATION_TYPE] = 2;
    data.formation_quotas[FORMATION_TYPE] = 1;
    data.formation_pars[FORMATION_TYPE] = par;
    data.formation_entries[FORMATION_TYPE][0] = FormationEntry{0, ENEMY_WALKER, 7, 0, ENTRY_FACE_PLAYER};
    data.formation_entries[FORMATION_TYPE][1] = FormationEntry{3000, ENEMY_WALKER, 0, 0, 0};
    return data;
}

class StageScenarioTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (!old_dir_.empty()) std::filesystem::current_path(old_dir_);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Writes the fixture as data/stg_00 of a fresh directory and starts a run there,
    // as the title menu does.
    void start_run(int32_t par) {
        char pattern[] = "/tmp/vorlank_scenario_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/data");
        uint8_t bytes[STAGE_FILE_SIZE];
        encode_stage(fixture_stage(par), bytes);
        FILE* file = std::fopen((dir_ + "/data/stg_00").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes, file), sizeof bytes);
        std::fclose(file);
        old_dir_ = std::filesystem::current_path().string();
        std::filesystem::current_path(dir_);

        test::reset_game_state(11);
        reset_bindings();
        difficulty = 0;
        stage_index = 0;
        score = 0;
        player.hearts = HEARTS_MAX;
        scene = SCENE_GAMEPLAY;
        scene_enter = 1;
    }

    // One pass of the main loop, as far as the game's state is concerned.
    void frame(bool right, bool attack) {
        media::headless::set_key(KEY_RIGHT, right);
        media::headless::set_key(KEY_ATTACK, attack);
        update_buttons();
        run_scene_frame();
        ++frames_;
    }

    // Kills the formation's walker with slashes once it comes within reach.
    void fight_the_walker() {
        bool pressed = false;
        for (int32_t i = 0; i < 900; ++i) {
            const Enemy& walker = enemies[0];
            if (walker.type == ENEMY_WALKER && walker.state == 1) return;
            double ahead = walker.x - player.x;
            bool in_reach = player.autopilot == AUTOPILOT_OFF && walker.type == ENEMY_WALKER &&
                            walker.appear_mode == 0 && ahead > 0 && ahead < 56;
            // A fresh press each time: release for a frame after every press.
            bool attack = in_reach && !pressed && player.action == ACTION_NONE;
            frame(false, attack);
            pressed = attack;
        }
        FAIL() << "the walker was never knocked out";
    }

    std::string dir_;
    std::string old_dir_;
    int32_t frames_ = 0;
};

TEST_F(StageScenarioTest, PlaysFromEntryToClearAndAdvances) {
    start_run(0);
    frame(false, false);
    ASSERT_EQ(stage_number, 0);
    ASSERT_EQ(stage_data.event_count, 7);  // loaded from the fixture file
    EXPECT_EQ(player.autopilot, AUTOPILOT_FLYING);

    fight_the_walker();
    if (HasFatalFailure()) return;
    EXPECT_EQ(score, 500);
    EXPECT_EQ(player.hearts, HEARTS_MAX);
    EXPECT_EQ(player.gauge, 1);
    EXPECT_GT(hit_stop, 0);
    // The formation met its quota past its par of 0: it finished in the frame of the kill
    // without the bonus, and is no longer counted once the hit stop is over.
    EXPECT_EQ(wave_cleared, 0);
    for (int32_t i = 0; i < 10 && hit_stop > 0; ++i) frame(false, false);
    frame(false, false);
    EXPECT_EQ(active_formation_count, 0);
    EXPECT_EQ(live_enemy_count, 0);

    // Walk right until the goal pan arrives; with the field empty the clear follows.
    for (int32_t i = 0; i < 900 && player.stage_cleared == 0; ++i) {
        ASSERT_EQ(score, 500);
        frame(true, false);
    }
    ASSERT_EQ(player.stage_cleared, 1);
    EXPECT_EQ(goal_reached, 1);
    EXPECT_EQ(wave_cleared, 1);
    EXPECT_EQ(score, 10500);

    // The player flies out, the wipe closes and the run moves on to its second stage.
    for (int32_t i = 0; i < 900 && stage_index == 0; ++i) frame(false, false);
    EXPECT_EQ(stage_index, 1);
    EXPECT_EQ(scene_enter, 1);
    frame(false, false);
    EXPECT_EQ(stage_number, 1);
    EXPECT_EQ(scene, SCENE_GAMEPLAY);
    EXPECT_EQ(score, 10500);
    EXPECT_EQ(player.hearts, HEARTS_MAX);
}

TEST_F(StageScenarioTest, KillWithinParEarnsTheWaveBonus) {
    start_run(1);
    fight_the_walker();
    if (HasFatalFailure()) return;
    // The formation finishes within par in the frame of the kill, and the player's update
    // of the same frame takes the bonus and starts the flight.
    EXPECT_EQ(wave_cleared, 1);
    EXPECT_EQ(score, 500 + 5000);
    EXPECT_EQ(player.autopilot, AUTOPILOT_ARMING);
    EXPECT_EQ(player.stage_cleared, 0);
    for (int32_t i = 0; i < 10 && hit_stop > 0; ++i) frame(false, false);
    frame(false, false);
    EXPECT_EQ(active_formation_count, 0);
}

}  // namespace
}  // namespace vorlank
