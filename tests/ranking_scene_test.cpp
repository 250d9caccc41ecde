// The ranking screen: every table in its block, and leaving it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/wipe.h"
#include "support/screens.h"

namespace vorlank {
namespace {

using namespace test;

TEST_F(ScreensTest, RankingShowsEveryTableInItsBlock) {
    // Set before the scene is entered, so the middle row of the last table has a five-digit score
    // and must still come out as ten quads.
    save_data.high_scores[2][1] = 12345;
    enter_scene(SCENE_RANKING);
    frames(1);
    for (int d = 0; d < 3; ++d) {
        for (int r = 0; r < 3; ++r) {
            // Tables lie 80 pixels apart, and rows step 8 right and 24 down: difficulty 2, row 1
            // starts at (136, 188).
            const std::vector<Quad> line = text_line_at(128 + 8 * r, 80 * d + 24 * r + 4);
            ASSERT_EQ(line.size(), 10u) << "difficulty " << d << " row " << r;
            EXPECT_TRUE(color_is(line[0], 255, 255, 255, 255));
        }
        EXPECT_FALSE(text_line_at(8, 80 * d + 4).empty()) << "the name of difficulty " << d;
    }
}

TEST_F(ScreensTest, RankingLeavesWithinTwentyFramesOfAPressDuringTheOpening) {
    enter_scene(SCENE_RANKING);
    frames(2);
    EXPECT_EQ(wipe_width, 288);
    headless::clear_music_log();
    frame_pressing({BUTTON_JUMP});
    EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"}));
    int frames_to_leave = 0;
    // The press frame still opens the wipe to 272, then it closes by 16 a frame. The cap of 40
    // ends the loop if the scene never changes.
    while (scene == SCENE_RANKING && frames_to_leave < 40) {
        frames(1);
        ++frames_to_leave;
    }
    EXPECT_EQ(scene, SCENE_LOGO);
    EXPECT_EQ(frames_to_leave, 3) << "272 on the press, then 288, 304, 320";
}

}  // namespace
}  // namespace vorlank
