// World drawing read back from the headless backend's recorded quads.
#include "play/world_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "platform/images.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

using media::headless::Quad;

// Added to a slot number to make its texture name, so slot 3 is drawn as name 1003 and a bare slot
// number passed as a name would not match it.
constexpr uint32_t GL_NAME_BASE = 1000;

class WorldDrawTest : public ::testing::Test {
protected:
    // A view at (160, 120), the middle of the 320 by 240 screen, makes world and screen
    // coordinates the same, so tests can place things by screen position. Background style 3 keeps
    // layers out of the recorded quads unless a test picks another style.
    void SetUp() override {
        test::reset_game_state();
        // Distinct texture names, so every quad tells which slot it was drawn from.
        for (int32_t slot = 0; slot < TEXTURE_SLOTS; ++slot) {
            textures[slot] = TextureSlot{GL_NAME_BASE + slot, 512, 512, 512, 512};
        }
        camera.view_x = 160;
        camera.view_y = 120;
        stage_data.background_style = 3;
        player.sprite_frame = 0;
        player.x = -1000;  // out of the way unless a test places it
    }

    // Draws the whole world afresh and keeps the quads of one texture slot, in drawing order.
    // Because the record is cleared first, state must be set before the call, and later calls to
    // from, text_in or glyph_at read this same frame.
    static std::vector<Quad> drawn_from(int32_t slot) {
        media::headless::clear_quads();
        draw_world();
        return from(slot);
    }

    static std::vector<Quad> from(int32_t slot) {
        std::vector<Quad> picked;
        for (const Quad& quad : media::headless::quads()) {
            // The texture name alone is not enough: an untextured quad could still carry the name
            // of a texture bound earlier.
            if (quad.textured && quad.texture == GL_NAME_BASE + slot) picked.push_back(quad);
        }
        return picked;
    }

    // Corner 1 of every quad is its top-left with the source's (left, top) texel.
    static const media::Vertex& top_left(const Quad& quad) { return quad.corners[1]; }

    // The text drawn in screen row y between x_from and x_to, read back from the glyph
    // cells' texel positions.
    static std::string text_in(int32_t y, int32_t x_from = 0, int32_t x_to = 320) {
        std::string text;
        for (const Quad& quad : from(TEX_FONT)) {
            const media::Vertex& corner = top_left(quad);
            if (corner.y != y || corner.x < x_from || corner.x >= x_to) continue;
            // The font has cells of 16 by 24 texels, eight to a row, starting at character 32. For
            // example 'E' is 69, which is 37 past the start, so it sits in row 4, column 5, at
            // texel (80, 96); reading that back gives 32 + 4 * 8 + 5 = 69.
            const int32_t column = static_cast<int32_t>(corner.u) / 16;
            const int32_t row = static_cast<int32_t>(corner.v) / 24;
            text += static_cast<char>(32 + row * 8 + column);
        }
        return text;
    }

    // Looks in the frame already recorded and compares positions exactly, which holds because
    // glyphs are expected on whole pixels. A missing glyph fails the test but returns an empty
    // quad, so the checks that follow still run.
    static Quad glyph_at(double x, double y) {
        for (const Quad& quad : from(TEX_FONT)) {
            if (top_left(quad).x == x && top_left(quad).y == y) return quad;
        }
        ADD_FAILURE() << "no glyph at (" << x << ", " << y << ")";
        return Quad{};
    }

    // Gives the x of the first glyph drawn in that row, or -9999 when the row has no text; the
    // difficulty cases use that value to expect no label.
    static int32_t text_x_at(int32_t y) {
        for (const Quad& quad : from(TEX_FONT)) {
            if (top_left(quad).y == y) return static_cast<int32_t>(top_left(quad).x);
        }
        return -9999;
    }

    static void place_object(int32_t slot, double x, double y, int32_t w, int32_t h) {
        StageObject& object = stage_objects[slot];
        // The position is the object's centre, with half sizes beside it. Texel (40, 24) is an
        // arbitrary mark by which the tests recognise a stage object's quad.
        object = StageObject{1, 0, 0, x, y, w / 2.0, h / 2.0, 40, 24, w, h};
    }
};

TEST_F(WorldDrawTest, SkyComesFirstAndStyle3HasNoLayers) {
    stage_data.object_texture_set = 2;
    place_object(0, 200, 150, 32, 16);
    media::headless::clear_quads();
    draw_world();
    const std::vector<Quad>& quads = media::headless::quads();
    ASSERT_GE(quads.size(), 2u);
    const Quad& sky = quads[0];
    EXPECT_FALSE(sky.textured);
    EXPECT_EQ(sky.color[0], 159);
    EXPECT_EQ(sky.color[1], 207);
    EXPECT_EQ(sky.color[2], 255);
    EXPECT_EQ(sky.color[3], 255);
    EXPECT_DOUBLE_EQ(sky.corners[1].x, 0);
    EXPECT_DOUBLE_EQ(sky.corners[3].x, 320);
    EXPECT_DOUBLE_EQ(sky.corners[3].y, 240);
    // Nothing between the sky and the first stage object.
    EXPECT_EQ(quads[1].texture, GL_NAME_BASE + TEX_OBJECT_BASE + 2);
}

TEST_F(WorldDrawTest, StageObjectCornersTruncateTowardZero) {
    struct Case {
        double x, y;
        int32_t w, h;
        int32_t view_x, view_y;
        int32_t left, top;
    };
    // Without the clamp and truncation the corner is x - w / 2 - view_x + 160, and likewise y with
    // 120. In the first case that is 200 - 16 - 160 + 160 = 184. In the odd-sized case y gives
    // 499.2 - 4 - 400 + 120 = 215.2, so 215; a half of 4.5 would give 214. In the fourth,
    // 2147483000 - 8 + 1000 + 120 is past the int32 limit, so the corner is held at 2^30.
    const Case cases[] = {
        {200, 150, 32, 16, 160, 120, 184, 142},
        {12.5, 20.5, 32, 16, 160, 120, -3, 12},      // -3.5 is drawn at -3, not -4
        {1000.7, 499.2, 17, 9, 900, 400, 252, 215},  // odd sizes halve to 8 and 4
        // A stage may put objects anywhere in the int32 range, the view at the other end:
        // the corner is held 2^30 off the screen, where adding the size cannot wrap.
        {200, 2147483000.0, 32, 16, 160, -1000, 184, 1 << 30},
        {200, -2147483000.0, 32, 16, 160, 1000, 184, -(1 << 30)},
        {2147483647.0, 100, 32, 16, -(1 << 30), 120, 1 << 30, 92},
        {-2147483648.0, 100, 32, 16, 1 << 30, 120, -(1 << 30), 92},
    };
    stage_data.object_texture_set = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        place_object(0, c.x, c.y, c.w, c.h);
        camera.view_x = c.view_x;
        camera.view_y = c.view_y;
        const std::vector<Quad> quads = drawn_from(TEX_OBJECT_BASE);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).x, c.left);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).y, c.top);
        EXPECT_DOUBLE_EQ(quads[0].corners[3].x, c.left + c.w);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).u, 40);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).v, 24);
    }
}

// An enemy a stage put at the end of the int32 range, seen from the other end, is drawn
// far off the screen, not wrapped onto it (the sanitizer build runs this too).
TEST_F(WorldDrawTest, FarEnemiesStayFarOffTheScreen) {
    for (double y : {2147483000.0, -2147483000.0}) {
        SCOPED_TRACE(y);
        enemies[0] = Enemy{};
        enemies[0].type = ENEMY_WALKER;
        enemies[0].x = 200;
        enemies[0].y = y;
        enemies[0].sprite_w = enemies[0].sprite_h = 32;
        enemies[0].alpha = 255;
        // Puts the view on the opposite side of the origin, so the distance is 2147483000 + 1000,
        // more than the int32 maximum of 2147483647.
        camera.view_y = y > 0 ? -1000 : 1000;
        const std::vector<Quad> quads = drawn_from(TEX_ENEMY);
        ASSERT_EQ(quads.size(), 1u);
        // The bound of 1e9 lies just under 2^30, so a corner held at 2^30 passes. The sign check
        // after it catches a wrapped value, which would be large but on the wrong side.
        EXPECT_GT(std::abs(top_left(quads[0]).y), 1e9);
        EXPECT_EQ(top_left(quads[0]).y > 0, y > 0);
    }
}

TEST_F(WorldDrawTest, OnlySolidObjectsAndKnownSetsAreDrawn) {
    stage_data.object_texture_set = 6;
    place_object(3, 100, 100, 16, 16);
    place_object(4, 120, 100, 16, 16);
    // Slot 4 stays in view with a full size, so its negative type is the only reason for it to be
    // left out.
    stage_objects[4].type = -2;
    EXPECT_EQ(drawn_from(TEX_OBJECT_BASE + 6).size(), 1u);

    // Set 6 is drawn and set 7 is not, even though the object in slot 3 is still in place.
    stage_data.object_texture_set = 7;
    media::headless::clear_quads();
    draw_world();
    for (const Quad& quad : media::headless::quads()) {
        EXPECT_NE(quad.texture, GL_NAME_BASE + TEX_OBJECT_BASE + 7);
        // The marker texel also catches an object drawn from some other texture, which the name
        // check above would let through.
        EXPECT_FALSE(quad.textured && top_left(quad).u == 40 && top_left(quad).v == 24);
    }
}

TEST_F(WorldDrawTest, EnemyAlphaIsRestoredToWhite) {
    Enemy& faded = enemies[0];
    faded = Enemy{};
    faded.type = ENEMY_WALKER;
    faded.x = 100;
    faded.y = 100;
    faded.sprite_u = 32;
    faded.sprite_v = 64;
    faded.sprite_w = 16;
    faded.sprite_h = 16;
    faded.frame = 2;
    faded.alpha = 128;
    Enemy& solid = enemies[1];
    solid = faded;
    solid.alpha = 255;
    // A full turn is 256 units, so -64 stands for 192.
    solid.spin = -64;  // a negative spin still draws a quarter turn
    const std::vector<Quad> quads = drawn_from(TEX_ENEMY);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].color[3], 128);
    EXPECT_EQ(quads[1].color[3], 255);
    EXPECT_EQ(quads[1].color[0], 255);
    // Animation frames lie side by side in the texture: frame 2 of a sprite 16 wide starts 32
    // texels right of sprite_u, at 64.
    EXPECT_DOUBLE_EQ(top_left(quads[0]).u, 32 + 2 * 16);
    EXPECT_DOUBLE_EQ(top_left(quads[0]).x, 92);
    EXPECT_DOUBLE_EQ(top_left(quads[0]).y, 92);
    // Angle 192 (not -64, which the angle tables do not hold) turns it a quarter back.
    EXPECT_DOUBLE_EQ(top_left(quads[1]).x, 93);
    // An exact quarter turn would carry the corner from (-8, -8) to (-8, 8) around the centre,
    // which is (92, 108). The drawn corner is expected one pixel nearer the centre on both axes.
    EXPECT_DOUBLE_EQ(top_left(quads[1]).y, 107);
}

TEST_F(WorldDrawTest, PlayerBlinksWhileInvulnerable) {
    player.x = 160;
    player.y = 120;
    player.sprite_frame = 8;
    // Visibility changes every two timer values: 0 and 1 are drawn, 2 and 3 hidden, 4 and 5 drawn
    // again. Timer 0, the player not being invulnerable, has to fall in a drawn pair.
    const size_t expected[] = {1, 1, 0, 0, 1, 1};
    for (int32_t timer = 0; timer < 6; ++timer) {
        player.invulnerable_timer = timer;
        const std::vector<Quad> quads = drawn_from(TEX_PLAYER);
        ASSERT_EQ(quads.size(), expected[timer]) << "timer " << timer;
        if (quads.empty()) continue;
        EXPECT_DOUBLE_EQ(top_left(quads[0]).x, 160 - 48);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).y, 120 - 24);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).u, 0);
        EXPECT_DOUBLE_EQ(top_left(quads[0]).v, 48);
    }
    // Timer 0 is a drawn phase, so an empty result below can come only from the sprite frame being
    // out of range.
    player.invulnerable_timer = 0;
    for (int32_t frame : {-1, 17}) {
        player.sprite_frame = frame;
        EXPECT_TRUE(drawn_from(TEX_PLAYER).empty()) << "sprite_frame " << frame;
    }
}

TEST_F(WorldDrawTest, EffectsAreDrawnOldestFirst) {
    // The cursor marks where the oldest effect is, so drawing starts at slot 10, goes on to 11 and
    // wraps round to reach 9 last. The x positions 200, 210 and 190 tell the slots apart.
    effect_cursor = 10;
    for (int32_t slot : {9, 10, 11}) {
        Effect& effect = effects[slot];
        effect = Effect{};
        effect.kind = EFFECT_SPARKLE;
        effect.x = 100 + slot * 10;
        effect.y = 100;
        effect.sprite_w = 8;
        effect.sprite_h = 8;
        effect.alpha = 300 - slot;
    }
    const std::vector<Quad> quads = drawn_from(TEX_EFFECT);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_DOUBLE_EQ(top_left(quads[0]).x, 200 - 4);
    EXPECT_DOUBLE_EQ(top_left(quads[1]).x, 210 - 4);
    EXPECT_DOUBLE_EQ(top_left(quads[2]).x, 190 - 4);
    // Alpha above 255 keeps only its low byte: 290 becomes 34 here, and 291 becomes 35 for slot 9.
    EXPECT_EQ(quads[0].color[3], (300 - 10) % 256);
    EXPECT_EQ(quads[2].color[3], (300 - 9) % 256);
}

TEST_F(WorldDrawTest, HudTimeRoundsUpToWholeSeconds) {
    struct Case {
        int32_t time_left;
        const char* shown;
    };
    // The timer counts 60 to the second and is shown as (time_left + 59) / 60 with at least two
    // digits. So 60 still shows 01, 61 shows 02, and 5999 gives 6058 / 60 = 100, which widens to
    // three digits.
    const Case cases[] = {{0, "00"}, {1, "01"}, {60, "01"}, {61, "02"}, {5999, "100"}};
    for (const Case& c : cases) {
        time_left = c.time_left;
        media::headless::clear_quads();
        draw_world();
        // Time and score share the row at y 216; the score starts at x 192, so the range stops
        // there.
        EXPECT_EQ(text_in(216, 0, 192), c.shown) << "time_left " << c.time_left;
    }
}

TEST_F(WorldDrawTest, HudScoreAndDifficulty) {
    score = 10000;
    time_left = 600;
    struct Case {
        int32_t difficulty;
        const char* label;
        int32_t x;
    };
    // The label ends at the right edge of the screen: four glyphs of 16 start at 320 - 64 = 256
    // and six at 320 - 96 = 224. A difficulty outside the three known ones draws no label.
    const Case cases[] = {{0, "EASY", 256}, {1, "NORMAL", 224}, {2, "HARD", 256}, {3, "", -9999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        difficulty = c.difficulty;
        media::headless::clear_quads();
        draw_world();
        EXPECT_EQ(text_in(216, 192), "00010000");
        EXPECT_EQ(text_in(216, 0, 192), "10");
        EXPECT_EQ(text_in(4), c.label);
        EXPECT_EQ(text_x_at(4), c.x);
    }
    difficulty = 0;
    media::headless::clear_quads();
    draw_world();
    const Quad time_digit = glyph_at(0, 216);
    EXPECT_EQ(time_digit.color[0], 255);
    EXPECT_EQ(time_digit.color[1], 191);
    EXPECT_EQ(time_digit.color[2], 127);
    const Quad label = glyph_at(256, 4);
    EXPECT_EQ(label.color[0], 255);
    EXPECT_EQ(label.color[1], 95);
    EXPECT_EQ(label.color[2], 0);
}

TEST_F(WorldDrawTest, HudScoreColourAndPlace) {
    score = 10000;
    media::headless::clear_quads();
    draw_world();
    std::vector<Quad> score_glyphs;
    for (const Quad& quad : from(TEX_FONT)) {
        if (top_left(quad).y == 216 && top_left(quad).x >= 192) score_glyphs.push_back(quad);
    }
    // Eight zero-padded digits of 16 pixels fill x 192 to 320 exactly, so the last one starts at
    // 304.
    ASSERT_EQ(score_glyphs.size(), 8u);
    EXPECT_DOUBLE_EQ(top_left(score_glyphs[0]).x, 192);
    EXPECT_DOUBLE_EQ(top_left(score_glyphs[7]).x, 192 + 7 * 16);
    EXPECT_EQ(score_glyphs[0].color[0], 0);
    EXPECT_EQ(score_glyphs[0].color[1], 0);
    EXPECT_EQ(score_glyphs[0].color[2], 191);
}

TEST_F(WorldDrawTest, GaugeAndHearts) {
    struct Case {
        int32_t gauge, hearts;
        int32_t fill_width;  // 0: no fill quad
    };
    // One gauge unit is 16 pixels, limited to 0 to 9 units: 3 gives 48, 12 is cut to 144 and -2
    // draws no fill. Hearts of zero or below draw none.
    const Case cases[] = {{9, 3, 144}, {0, 3, 0}, {3, 1, 48}, {12, 0, 144}, {-2, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gauge);
        player.gauge = c.gauge;
        player.hearts = c.hearts;
        const std::vector<Quad> quads = drawn_from(TEX_HEART);
        const size_t fills = c.fill_width > 0 ? 1 : 0;
        // The negative count is tested before it becomes a size_t, where -1 would turn into a huge
        // number.
        const size_t hearts = c.hearts > 0 ? c.hearts : 0;
        ASSERT_EQ(quads.size(), fills + 1 + hearts);
        if (fills) {
            EXPECT_DOUBLE_EQ(quads[0].corners[3].x - top_left(quads[0]).x, c.fill_width);
            // The fill shows the right-hand end of its 144 texel strip, so a width of 48 starts at
            // texel 96.
            EXPECT_DOUBLE_EQ(top_left(quads[0]).u, 144 - c.fill_width);
            EXPECT_DOUBLE_EQ(top_left(quads[0]).v, 32);
        }
        // The fill, when there is one, comes before the frame, so the frame is quad 0 or 1 and the
        // hearts follow it.
        const Quad& frame = quads[fills];
        EXPECT_DOUBLE_EQ(top_left(frame).x, 4);
        EXPECT_DOUBLE_EQ(frame.corners[3].x, 4 + 144);
        EXPECT_DOUBLE_EQ(top_left(frame).v, 16);
        for (size_t i = 0; i < hearts; ++i) {
            EXPECT_DOUBLE_EQ(top_left(quads[fills + 1 + i]).y, 28 + 16.0 * i);
        }
    }
}

// Each case looks at the first copy of one layer.
TEST_F(WorldDrawTest, BackgroundLayersScrollWithTruncatingRules) {
    struct Case {
        const char* name;
        int32_t style, view_x, view_y, frame;
        int32_t texture;
        size_t quad_index;
        int32_t x, y, u, v;
    };
    // The far layer of style 0 moves at an eighth of the view, each division truncating toward
    // zero: view_x 1000 gives -125, and -100 gives 12 where rounding down would give 13. Its y is
    // 110 - view_y / 8, so 300 gives 110 - 37 = 73. Only the cloud cases set a frame, as clouds
    // also drift with time.
    const Case cases[] = {
        {"0 clouds", 0, 160, 240, 100, TEX_BACK1, 0, -16, 60, 208, 0},
        {"0 far", 0, 1000, 300, 0, TEX_BACK1, 4, -125, 73, 0, 0},
        {"0 far, left of origin", 0, -100, 160, 0, TEX_BACK1, 4, 12, 90, 0, 0},
        {"0 near", 0, 1000, 300, 0, TEX_BACK1, 8, -20, 82, 128, 0},
        {"0 near fill second row", 0, 1000, 300, 0, TEX_BACK1, 18, -20, 306, 128, 96},
        {"1 clouds", 1, 0, 240, 1000, TEX_BACK2, 0, -83, 60, 208, 0},
        {"1 far", 1, 1000, 120, 0, TEX_BACK2, 4, -3, 90, 0, 0},
        {"1 middle", 1, 1000, 120, 0, TEX_BACK2, 9, -10, 130, 128, 0},
        {"1 near", 1, 1000, 120, 0, TEX_BACK2, 14, -45, 220, 208, 80},
        {"2 low clouds", 2, 5000, 5000, 1000, TEX_BACK2, 8, -20, 180, 208, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage_data.background_style = c.style;
        camera.view_x = c.view_x;
        camera.view_y = c.view_y;
        world_frame = c.frame;
        const std::vector<Quad> quads = drawn_from(c.texture);
        // The total is checked before quad_index is used, so a missing copy stops the test instead
        // of reading past the end. Style 0 draws from TEX_BACK1, styles 1 and 2 from TEX_BACK2.
        ASSERT_EQ(quads.size(), c.style == 0 ? 23u : c.style == 1 ? 19u : 12u);
        const media::Vertex& corner = top_left(quads[c.quad_index]);
        EXPECT_DOUBLE_EQ(corner.x, c.x);
        EXPECT_DOUBLE_EQ(corner.y, c.y);
        EXPECT_DOUBLE_EQ(corner.u, c.u);
        EXPECT_DOUBLE_EQ(corner.v, c.v);
    }
}

TEST_F(WorldDrawTest, BackgroundLayerAlphas) {
    stage_data.background_style = 2;
    const std::vector<Quad> quads = drawn_from(TEX_BACK2);
    ASSERT_EQ(quads.size(), 12u);
    // Style 2 has three cloud layers of four quads each, so quads 0, 4 and 8 are the first copies,
    // and each later layer is more opaque.
    EXPECT_EQ(quads[0].color[3], 127);
    EXPECT_EQ(quads[4].color[3], 191);
    EXPECT_EQ(quads[8].color[3], 223);
}

}  // namespace
}  // namespace vorlank
