// The results page: the run entered in its table, the save on the disk, and leaving.
#include "screens/results_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/wipe.h"
#include "screens/screens_state.h"
#include "support/screens.h"
#include "world/player/player.h"

namespace vorlank {
namespace {

using namespace test;

TEST_F(ScreensTest, ResultsEnterTheRunAndHighlightItsRow) {
    struct Case {
        int32_t run_difficulty, run_score, rank;
        int32_t table[3];
    };
    // Against the default 3000, 2000, 1000: 2500 takes row 1 and pushes 1000 out; 1000 only ties
    // with the last row, so it does not enter and the rank is -1; 99999999 takes the top row and
    // fills all eight digits.
    const Case cases[] = {
        {0, 2500, 1, {3000, 2500, 2000}},
        {1, 1000, -1, {3000, 2000, 1000}},
        {2, 99999999, 0, {99999999, 3000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.run_difficulty << " score " << c.run_score);
        // Each case starts from the default tables and flags, otherwise the scores of one case
        // would carry over into the next.
        set_default_save(save_data);
        difficulty = c.run_difficulty;
        score = c.run_score;
        headless::clear_music_log();
        enter_scene(SCENE_RESULTS);
        frames(1);
        EXPECT_EQ(save_data.cleared[c.run_difficulty], 1);
        EXPECT_EQ(new_rank, c.rank);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(save_data.high_scores[c.run_difficulty][r], c.table[r]);
        const std::vector<std::string>& log = headless::music_log();
        const auto load = std::find(log.begin(), log.end(), "load data/bgm4.ogg");
        ASSERT_NE(load, log.end());
        // The play call must directly follow the load; this check also keeps load[1] below from
        // reading past the end of the log.
        ASSERT_NE(load + 1, log.end());
        EXPECT_EQ(load[1].rfind("play -1", 0), 0u) << "looped";
        // With the entry frame this makes 19 frames, the last on which the page still moves; the
        // 20th brings the slide to 0.
        frames(18);
        EXPECT_GT(results_slide, 0);
        frames(1);
        EXPECT_EQ(results_slide, 0);
        EXPECT_EQ(results_flash, 0);
        // Drops the quads of the moving page, so the positions below are looked up in one frame of
        // the page at rest.
        headless::clear_quads();
        frames(1);
        for (int r = 0; r < 3; ++r) {
            const std::vector<Quad> row = text_line_at(128 + 8 * r, 84 + 24 * r);
            ASSERT_EQ(row.size(), 10u) << "row " << r << ": digit, blank, eight digits";
            // A rank of -1 equals no row, so all three rows must then have the plain colour.
            const bool highlighted = r == c.rank;
            EXPECT_TRUE(highlighted ? color_is(row[0], 0, 95, 191, 255) : color_is(row[0], 0, 0, 191, 255))
                << "row " << r;
        }
        // The run's own score is on the visible page, below the table.
        const std::vector<Quad> own = text_line_at(184, 180);
        ASSERT_EQ(own.size(), 8u);
        EXPECT_TRUE(color_is(own[0], 0, 95, 191, 255));
        for (const Quad& quad : headless::quads()) EXPECT_LE(screen_rect(quad).y + screen_rect(quad).h, 240);
    }
}

TEST_F(ScreensTest, ResultsReachTheDiskBeforeThePlayerLeaves) {
    // Quitting on the results page must not lose the run: "save" already holds it.
    set_default_save(save_data);
    difficulty = 1;
    score = 2500;
    enter_scene(SCENE_RESULTS);
    frames(1);
    // Zeroed first, so the flag and the 2500 checked below can only come from the file.
    SaveData on_disk{};
    std::ifstream in(SAVE_PATH, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), static_cast<size_t>(SAVE_FILE_SIZE));
    decode_save(bytes.data(), bytes.size(), on_disk);
    EXPECT_EQ(on_disk.cleared[1], 1);
    EXPECT_EQ(on_disk.high_scores[1][1], 2500);
}

TEST_F(ScreensTest, ResultsTakeOnlyAPressMadeOnceThePageHasArrived) {
    score = 0;
    enter_scene(SCENE_RESULTS);
    // The hold counter is set by hand and the scene run directly, so this frame sees a button that
    // was already down.
    buttons[BUTTON_JUMP].hold = 30;  // held from play
    run_scene_frame();
    for (int f = 2; f <= 19; ++f) frame_pressing({BUTTON_JUMP});  // presses while it moves
    EXPECT_EQ(wipe_closing, 0);
    // The counter runs from 6 to 35 while the page arrives and rests, so the scene sees a held
    // button but no new press.
    buttons[BUTTON_JUMP].hold = 5;
    for (int f = 0; f < 30; ++f) {
        ++buttons[BUTTON_JUMP].hold;
        run_scene_frame();
    }
    EXPECT_EQ(wipe_closing, 0) << "a button held on never counts";
    headless::clear_music_log();
    frame_pressing({BUTTON_JUMP});
    EXPECT_EQ(wipe_closing, 1);
    EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"}));
    frames(19);
    EXPECT_EQ(scene, SCENE_RESULTS);
    frames(1);
    EXPECT_EQ(scene, SCENE_LOGO);
    EXPECT_EQ(scene_enter, 1);
}

TEST_F(ScreensTest, ResultsOfADifficultyWithoutTableTouchNoTable) {
    // Tables exist for 0 to 2 only. The whole record is compared afterwards, so a write outside
    // the tables, such as a cleared flag, would show too.
    difficulty = 3;  // the stage flow sends unknown difficulties to the results too
    score = 5000;
    const SaveData before = save_data;
    enter_scene(SCENE_RESULTS);
    frames(25);
    EXPECT_EQ(new_rank, -1);
    EXPECT_EQ(std::memcmp(&before, &save_data, sizeof before), 0);
}

}  // namespace
}  // namespace vorlank
