// The wipe between screens: twenty updates to close and to open, and its bands.
#include "core/wipe.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/core_state.h"
#include "platform/draw.h"
#include "support/screens.h"

namespace vorlank {
namespace {

using namespace test;

// Each update moves the width by 16, so 19 updates reach 19 * 16 = 304 and the twentieth reaches
// 320. The extra update at each end checks that the width is held there and does not step past it.
TEST_F(ScreensTest, WipeClosesAndOpensInTwentyUpdates) {
    wipe_closing = 1;
    wipe_width = 0;
    for (int i = 0; i < 19; ++i) update_wipe();
    EXPECT_EQ(wipe_width, 304);
    update_wipe();
    EXPECT_EQ(wipe_width, 320);
    update_wipe();
    EXPECT_EQ(wipe_width, 320) << "stops at the full width";

    wipe_closing = 0;
    for (int i = 0; i < 19; ++i) update_wipe();
    EXPECT_EQ(wipe_width, 16);
    // Nineteen steps down from 320 leave 16. The first of these two updates reaches 0 and the
    // second would give -16 if the width were not held.
    update_wipe();
    update_wipe();
    EXPECT_EQ(wipe_width, 0) << "stops at nothing";
}

TEST_F(ScreensTest, WipeBandsAnchorAndDarkenWithWidth) {
    struct Case {
        int32_t closing, width, alpha;
    };
    // The alpha is width * 255 / 320 with the fraction dropped: 160 gives 127.5, so 127, and 16
    // gives 12.75, so 12.
    for (const Case c : {Case{1, 160, 127}, Case{0, 160, 127}, Case{1, 320, 255}, Case{0, 16, 12}}) {
        SCOPED_TRACE(testing::Message() << "closing " << c.closing << " width " << c.width);
        headless::clear_quads();
        wipe_closing = c.closing;
        wipe_width = c.width;
        enable_texturing();
        draw_wipe();
        // This is a copy, so the fill_rect below, which records one more quad, cannot change the
        // bands being checked.
        const std::vector<Quad> bands = headless::quads();
        ASSERT_EQ(bands.size(), 8u);
        for (size_t i = 0; i < bands.size(); ++i) {
            const Rect r = screen_rect(bands[i]);
            const int band = static_cast<int>(r.y) / 30;
            // Right-anchored bands come first; closing puts the even bands on the left.
            const bool right = i < 4;
            const bool even = band % 2 == 0;
            EXPECT_EQ(right, c.closing == 1 ? !even : even) << "band at y " << r.y;
            EXPECT_EQ(r, (Rect{right ? 320.0 - c.width : 0.0, band * 30.0, double(c.width), 30.0}));
            EXPECT_FALSE(bands[i].textured);
            EXPECT_TRUE(color_is(bands[i], 0, 0, 0, c.alpha));
        }
        fill_rect(0, 0, 1, 1);
        EXPECT_FALSE(headless::quads().back().textured) << "texturing is left off";
    }
}

TEST_F(ScreensTest, OpenWipeDrawsNothingAndKeepsTexturing) {
    wipe_width = 0;
    enable_texturing();
    draw_wipe();
    EXPECT_TRUE(headless::quads().empty());
    // No quad has been recorded yet, so the last one is this probe, and it shows the texturing
    // state draw_wipe left behind.
    fill_rect(0, 0, 1, 1);
    EXPECT_TRUE(headless::quads().back().textured);
}

}  // namespace
}  // namespace vorlank
