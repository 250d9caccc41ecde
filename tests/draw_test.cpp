// Drawing primitives on the quads the headless backend records, and the angle tables.
#include "platform/draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/resources.h"
#include "platform/images.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

namespace headless = media::headless;

// Expected position in screen units and texture coordinate in texels; the texel-to-texture scale
// is recorded separately on the quad.
struct Corner {
    double x, y, u, v;
};

// Corners are listed bottom-left, top-left, top-right, bottom-right as placed on screen by an
// unrotated draw. Exact comparison works because the expected values passed in are whole numbers,
// which doubles hold without rounding.
void expect_corners(const headless::Quad& quad, const Corner (&expected)[4]) {
    for (int i = 0; i < 4; ++i) {
        const media::Vertex& c = quad.corners[i];
        EXPECT_EQ(c.x, expected[i].x) << "corner " << i;
        EXPECT_EQ(c.y, expected[i].y) << "corner " << i;
        EXPECT_EQ(c.u, expected[i].u) << "corner " << i;
        EXPECT_EQ(c.v, expected[i].v) << "corner " << i;
    }
}

// Twice the signed area in screen coordinates (y down): positive for the clockwise
// winding that the culling keeps.
double screen_winding(const headless::Quad& quad) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const media::Vertex& a = quad.corners[i];
        // The modulo closes the outline by pairing corner 3 with corner 0.
        const media::Vertex& b = quad.corners[(i + 1) % 4];
        // One shoelace term per edge. For the 10 by 4.25 rectangle at (1.5, 2) the terms are
        // -6.375, -20, 48.875 and 62.5, which sum to 85, twice its area.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

class DrawTest : public ::testing::Test {
protected:
    // Recording has to be on before a test draws, since the checks read the recorded quads.
    void SetUp() override {
        test::reset_game_state();
        headless::set_recording(true);
    }
    const std::vector<headless::Quad>& quads() { return headless::quads(); }
};

TEST_F(DrawTest, FillRectCornersAndTheWindingThatCullsNegativeSizes) {
    disable_texturing();
    // 266 keeps 10, -1 keeps 255, 300 keeps 44 and 0x1FF keeps 255, which are the four values
    // checked below.
    set_color(256 + 10, -1, 300, 0x1FF);  // only the low 8 bits count
    fill_rect(1.5, 2, 10, 4.25);
    // A negative width puts the right edge at -8.5, left of the left edge, while the corner order
    // stays the same, so the winding reverses.
    fill_rect(1.5, 2, -10, 4);
    fill_rect(1.5, 2, 10, -4);
    // All three quads are recorded, including the two whose winding would be culled; their sign
    // can therefore be checked here.
    ASSERT_EQ(quads().size(), 3u);
    const headless::Quad& q = quads()[0];
    EXPECT_FALSE(q.textured);
    EXPECT_EQ(q.color[0], 10);
    EXPECT_EQ(q.color[1], 255);
    EXPECT_EQ(q.color[2], 44);
    EXPECT_EQ(q.color[3], 255);
    for (int i = 0; i < 4; ++i) {
        // The far edges are origin plus size: 1.5 + 10 = 11.5 and 2 + 4.25 = 6.25.
        const double xs[4] = {1.5, 1.5, 11.5, 11.5}, ys[4] = {6.25, 2, 2, 6.25};
        EXPECT_EQ(q.corners[i].x, xs[i]) << i;
        EXPECT_EQ(q.corners[i].y, ys[i]) << i;
    }
    EXPECT_GT(screen_winding(quads()[0]), 0);
    EXPECT_LT(screen_winding(quads()[1]), 0);
    EXPECT_LT(screen_winding(quads()[2]), 0);
}

TEST_F(DrawTest, SpriteTextureCoordinatesFollowTheFlipFlags) {
    // The last pair, 50 and 20, differs from 64 and 32, so the scale checks below show which pair
    // reaches the quad.
    textures[3] = TextureSlot{42, 64, 32, 50, 20};
    enable_texturing();
    bind_texture(3);
    // The source spans u 32 to 48 and v 0 to 16; a flip swaps the two values of an axis and leaves
    // the screen corners alone.
    struct Case {
        int32_t flip;
        double left, right, top, bottom;
    };
    // draw_sprite(10, 20, 16, 16, 32, 0, 16, 16, flip): with FLIP_X the left edge shows
    // the far side of texel column 47 and the right edge texel column 32.
    const Case cases[] = {
        {0, 32, 48, 0, 16},
        {FLIP_X, 48, 32, 0, 16},
        {FLIP_Y, 32, 48, 16, 0},
        {FLIP_X | FLIP_Y, 48, 32, 16, 0},
    };
    for (const Case& c : cases) {
        // Without this, index 0 would still be the sprite of the first case.
        headless::clear_quads();
        draw_sprite(10, 20, 16, 16, 32, 0, 16, 16, c.flip);
        ASSERT_EQ(quads().size(), 1u);
        SCOPED_TRACE(c.flip);
        const headless::Quad& q = quads()[0];
        EXPECT_TRUE(q.textured);
        EXPECT_EQ(q.texture, 42u);
        EXPECT_EQ(q.texture_scale_u, 64);
        EXPECT_EQ(q.texture_scale_v, 32);
        expect_corners(q, {{10, 36, c.left, c.bottom},
                           {10, 20, c.left, c.top},
                           {26, 20, c.right, c.top},
                           {26, 36, c.right, c.bottom}});
        // Because flipping changes texture coordinates rather than positions, a flipped sprite
        // keeps its positive winding and is not culled.
        EXPECT_GT(screen_winding(q), 0);
    }
    // Source and destination sizes are independent: a 16x16 source drawn at 32x32.
    headless::clear_quads();
    // The source runs from (16, 8) to (16 + 16, 8 + 16) = (32, 24), whatever the size on screen.
    draw_sprite(0, 0, 32, 32, 16, 8, 16, 16, 0);
    expect_corners(quads()[0], {{0, 32, 16, 24}, {0, 0, 16, 8}, {32, 0, 32, 8}, {32, 32, 32, 24}});
}

TEST_F(DrawTest, RotatedSpriteAtAngleZeroMatchesTheSpriteAndShrinksOddSizes) {
    for (int32_t flip : {0, FLIP_X, FLIP_Y, FLIP_X | FLIP_Y}) {
        headless::clear_quads();
        // The plain sprite becomes quad 0 and the rotated one quad 1, from the same arguments, so
        // one is the reference for the other.
        draw_sprite(-7, 20, 16, 16, 32, 8, 16, 16, flip);
        draw_sprite_rotated(-7, 20, 16, 16, 32, 8, 16, 16, 0, flip);
        ASSERT_EQ(quads().size(), 2u);
        for (int i = 0; i < 4; ++i) {
            const media::Vertex &a = quads()[0].corners[i], &b = quads()[1].corners[i];
            EXPECT_EQ(a.x, b.x) << "flip " << flip << " corner " << i;
            EXPECT_EQ(a.y, b.y) << "flip " << flip << " corner " << i;
            EXPECT_EQ(a.u, b.u) << "flip " << flip << " corner " << i;
            EXPECT_EQ(a.v, b.v) << "flip " << flip << " corner " << i;
        }
    }
    // 15x9: half sizes 7 and 4, so the rectangle spans 14x8 about (7, 4).
    headless::clear_quads();
    // Halving truncates, so the drawn rectangle loses a unit on each odd side, yet the texture
    // coordinates still cover the full 15 by 9 source.
    draw_sprite_rotated(0, 0, 15, 9, 0, 0, 15, 9, 0, 0);
    expect_corners(quads()[0], {{0, 8, 0, 9}, {0, 0, 0, 0}, {14, 0, 15, 0}, {14, 8, 15, 9}});
}

TEST_F(DrawTest, QuarterTurnTurnsClockwiseAndShrinksTo14) {
    // c1 = c2 = 0 and s1 = s2 = 7 at angle 64: the source's top-left lands top-right.
    draw_sprite_rotated(0, 0, 16, 16, 32, 0, 16, 16, 64, 0);
    ASSERT_EQ(quads().size(), 1u);
    // The centre is (8, 8) and the half size 8 scales to 7, because the table's sine at 64 is just
    // under 1 and the product is truncated. That gives edges at 8 - 7 = 1 and 8 + 7 = 15.
    expect_corners(quads()[0], {{1, 1, 32, 16}, {15, 1, 32, 0}, {15, 15, 48, 0}, {1, 15, 48, 16}});
    EXPECT_GT(screen_winding(quads()[0]), 0);
}

TEST_F(DrawTest, TextDrawsFontCellsFromTheFontSlot) {
    // No bind_texture call follows, so texture 9 on the quads shows that draw_text selects the
    // font slot itself. At 128 texels wide the sheet holds eight 16 by 24 cells per row.
    textures[TEX_FONT] = TextureSlot{9, 128, 256, 128, 240};
    enable_texturing();
    draw_text(8, 4, "EASY");
    ASSERT_EQ(quads().size(), 4u);
    // E = 69 -> cell 37 (column 5, row 4); A = 65 -> 33; S = 83 -> 51; Y = 89 -> 57.
    const double us[4] = {80, 16, 48, 16}, vs[4] = {96, 96, 144, 168};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const headless::Quad& q = quads()[i];
        EXPECT_EQ(q.texture, 9u);
        EXPECT_EQ(q.texture_scale_u, 128);
        EXPECT_EQ(q.texture_scale_v, 256);
        // Each character advances the pen by one cell width, 16.
        const double x = 8 + 16 * i;
        expect_corners(q, {{x, 28, us[i], vs[i] + 24},
                           {x, 4, us[i], vs[i]},
                           {x + 16, 4, us[i] + 16, vs[i]},
                           {x + 16, 28, us[i] + 16, vs[i] + 24}});
    }
    headless::clear_quads();
    draw_text(0, 0, " 0");
    ASSERT_EQ(quads().size(), 2u);
    // Corner 1 is the top-left one. A space is code 32, hence cell 0, and still produces a quad.
    EXPECT_EQ(quads()[0].corners[1].u, 0);
    EXPECT_EQ(quads()[0].corners[1].v, 0);
    EXPECT_EQ(quads()[1].corners[1].u, 0);  // '0' = 48 -> cell 16: column 0, row 2
    EXPECT_EQ(quads()[1].corners[1].v, 48);
    // Outside the sheet the cell still follows the signed code and truncating division:
    // 31 -> cell -1 (column -1, row 0); byte 0x81 = -127 -> cell -159 (column -7, row -19).
    headless::clear_quads();
    draw_text(0, 0, "\x1f\x81");
    ASSERT_EQ(quads().size(), 2u);
    // -1 / 8 truncates to row 0 and leaves column -1, so u is -16.
    EXPECT_EQ(quads()[0].corners[1].u, -16);
    EXPECT_EQ(quads()[0].corners[1].v, 0);
    // Signedness matters here: read as 129, the byte would give cell 97 and coordinates (16, 288)
    // instead of (-112, -456).
    EXPECT_EQ(quads()[1].corners[1].u, -112);
    EXPECT_EQ(quads()[1].corners[1].v, -456);
    headless::clear_quads();
    draw_text(0, 0, "");
    EXPECT_TRUE(quads().empty());
}

TEST(AngleTables, ScaledValuesTruncateTowardZero) {
    // These tests have no fixture, so the tables are built here before any lookup.
    build_trig_tables();
    struct Case {
        bool sine;
        int32_t angle, amount, expected;
    };
    // 8 times a sine just under 1 gives 7, while cosine at 0 is exactly 1 and gives 8. At 128 the
    // product is just above -8 and becomes -7, where rounding down would give -8.
    const Case cases[] = {
        {true, 64, 8, 7},     {false, 0, 8, 8},       {false, 128, 8, -7}, {false, 64, 100, 0},
        {true, 32, 8, 5},     {false, 32, 8, 5},      {true, 0, 1000, 0},  {true, 192, 8, -7},
        {true, 64, -8, -7},   {true, 256 + 64, 8, 7},  // out-of-range angles wrap to one turn
        {false, -128, 8, -7},
    };
    for (const Case& c : cases) {
        const int32_t got = c.sine ? sin_scaled(c.angle, c.amount) : cos_scaled(c.angle, c.amount);
        EXPECT_EQ(got, c.expected) << (c.sine ? "sin" : "cos") << "(" << c.angle << ", " << c.amount << ")";
    }
    // Built from 6.2832 rather than two pi.
    EXPECT_NEAR(sin_table[64], 0.9999999999932537, 1e-16);
    // A quarter of 6.2832 is 1.5708, about 0.0000036732 past half pi, so the cosine comes out
    // slightly negative instead of 0.
    EXPECT_NEAR(cos_table[64], -0.0000036732, 1e-10);
    EXPECT_EQ(cos_table[0], 1.0);
}

TEST(AngleTables, SignOf) {
    const struct {
        double value;
        int32_t sign;
    } cases[] = {{-0.0, 0},
                 {0.0, 0},
                 {0.001, 1},
                 {-0.001, -1},
                 {-1e300, -1},
                 {std::numeric_limits<double>::infinity(), 1},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    // Negative zero compares equal to zero, and NaN is neither above nor below it, so both expect
    // 0.
    for (const auto& c : cases) EXPECT_EQ(sign_of(c.value), c.sign) << c.value;
}

}  // namespace
}  // namespace vorlank
