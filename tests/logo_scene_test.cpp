// The logo screen: the save written, the fades, and the hand-over to the title.
#include "screens/logo_scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/platform_state.h"
#include "platform/window.h"
#include "screens/screens_state.h"
#include "support/screens.h"

namespace vorlank {
namespace {

using namespace test;

// Frame skipping must not change the timing, only what is drawn.
TEST_F(ScreensTest, LogoWritesTheSaveAndHandsOverAfterExactly140Frames) {
    for (int skip_every_other : {0, 1}) {
        SCOPED_TRACE(skip_every_other ? "every other frame skipped" : "every frame drawn");
        // The second pass would otherwise find the file left by the first, and the check at frame
        // 1 would prove nothing.
        std::filesystem::remove("save");
        headless::reset();
        enter_scene(SCENE_LOGO);
        // Taken as a baseline after the scene is entered, so only swaps made by the 140 frames are
        // counted.
        const uint64_t swaps_before = headless::swap_count();
        for (int f = 1; f <= 140; ++f) {
            // Even frames are skipped in the second pass, so the checks at 16 and 100 run only in
            // the first, while those at 15 and 47 run in both.
            frame_skip = skip_every_other && f % 2 == 0 ? 1 : 0;
            // Checked before the frame runs: frame 140 must still begin in the logo, which pins
            // the change of scene to that very frame.
            ASSERT_EQ(scene, SCENE_LOGO) << "frame " << f;
            // Leaves only this frame's quads in the list, so a skipped frame can be shown to draw
            // nothing.
            headless::clear_quads();
            // Input makes no difference to the logo.
            if (f % 3 == 0) {
                frame_pressing({BUTTON_JUMP});
            } else {
                frame_pressing({});
            }
            if (f == 1) {
                ASSERT_TRUE(std::filesystem::exists("save"));
                EXPECT_EQ(std::filesystem::file_size("save"), 1072u);
            }
            if (frame_skip == 1) {
                EXPECT_TRUE(headless::quads().empty());
                continue;
            }
            const std::vector<Quad>& q = headless::quads();
            // Guards q[0] and q.back() below, which need at least one quad.
            ASSERT_FALSE(q.empty());
            if (f == 15) {
                EXPECT_TRUE(color_is(q[0], 0, 0, 0, 255)) << "still black";
            }
            if (f == 16) {
                EXPECT_TRUE(color_is(q[0], 8, 8, 8, 255)) << "the fade to white starts";
            }
            if (f == 47) {
                // The white is complete and the logo starts at level 0.
                ASSERT_EQ(q.size(), 2u);
                EXPECT_TRUE(color_is(q[0], 255, 255, 255, 255));
                EXPECT_TRUE(color_is(q[1], 255, 255, 255, 0));
                EXPECT_EQ(screen_rect(q[1]), (Rect{96, 99, 128, 42}));
            }
            if (f == 100) {
                EXPECT_TRUE(color_is(q.back(), 0, 0, 0, 0)) << "holding the logo";
            }
        }
        EXPECT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(scene_enter, 1);
        EXPECT_EQ(logo_level, 255);
        // A skipped frame advances the scene but swaps nothing: 140 frames less the 70 even ones
        // leaves 70.
        EXPECT_EQ(headless::swap_count() - swaps_before, skip_every_other ? 70u : 140u);
    }
}

}  // namespace
}  // namespace vorlank
