// Drawing primitives, fixed-width text and the angle tables.
// Every shape is one quad with its corners bottom-left, top-left, top-right,
// bottom-right: clockwise on screen, so the face culling drops mirrored (negative) sizes.
#include "platform/draw.h"

#include <algorithm>
#include <cmath>

#include "platform/images.h"
#include "platform/media/media.h"
#include "platform/platform_state.h"
#include "platform/texture_slots.h"

namespace vorlank {

namespace {

constexpr int32_t COLOR_BITS = 0xFF;
constexpr int32_t FIRST_GLYPH_CODE = 32;  // the font sheet starts at the space
constexpr double ANGLE_STEP_FRACTION = 1.0 / ANGLE_STEPS;

// Angles wrap to one turn here so that no caller can index outside the tables.
int32_t table_index(int32_t angle) { return angle & (ANGLE_STEPS - 1); }

struct TexelRect {
    int32_t left, right, top, bottom;
};

TexelRect source_texels(int32_t u, int32_t v, int32_t tw, int32_t th, int32_t flip) {
    TexelRect texels{u, u + tw, v, v + th};
    if ((flip & FLIP_X) != 0) {
        texels.left = u + tw;
        texels.right = u;
    }
    if ((flip & FLIP_Y) != 0) {
        texels.top = v + th;
        texels.bottom = v;
    }
    return texels;
}

media::Vertex corner(int32_t x, int32_t y, int32_t u, int32_t v) {
    return media::Vertex{static_cast<double>(x), static_cast<double>(y), static_cast<double>(u),
                         static_cast<double>(v)};
}

}  // namespace

void enable_texturing() { media::set_texturing(true); }

void disable_texturing() { media::set_texturing(false); }

void bind_texture(int32_t slot) {
    if (slot < 0 || slot >= TEXTURE_SLOTS) return;
    const TextureSlot& texture = textures[slot];
    media::bind_texture(texture.gl_name);
    // Scale the texture matrix so that coordinates count in texels of this slot.
    media::texture_ortho(-texture.tex_width, texture.tex_width, -texture.tex_height, texture.tex_height, 0, 1);
}

void set_color(int32_t r, int32_t g, int32_t b, int32_t a) {
    media::set_color(static_cast<uint8_t>(r & COLOR_BITS), static_cast<uint8_t>(g & COLOR_BITS),
                     static_cast<uint8_t>(b & COLOR_BITS), static_cast<uint8_t>(a & COLOR_BITS));
}

void fill_rect(double x, double y, double w, double h) {
    const media::Vertex corners[4] = {
        {x, y + h, 0, 0},
        {x, y, 0, 0},
        {x + w, y, 0, 0},
        {x + w, y + h, 0, 0},
    };
    media::emit_quad(corners);
}

void draw_sprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, int32_t tw, int32_t th,
                 int32_t flip) {
    const TexelRect t = source_texels(u, v, tw, th, flip);
    const media::Vertex corners[4] = {
        corner(x, y + h, t.left, t.bottom),
        corner(x, y, t.left, t.top),
        corner(x + w, y, t.right, t.top),
        corner(x + w, y + h, t.right, t.bottom),
    };
    media::emit_quad(corners);
}

// The half sizes and the four products are truncated separately, which is why a
// quarter turn of a 16x16 sprite comes out 14x14.
void draw_sprite_rotated(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, int32_t tw, int32_t th,
                         int32_t angle, int32_t flip) {
    const TexelRect t = source_texels(u, v, tw, th, flip);
    const int32_t hw = w / 2, hh = h / 2;
    const int32_t cx = x + hw, cy = y + hh;
    const int32_t c1 = cos_scaled(angle, hw), c2 = cos_scaled(angle, hh);
    const int32_t s1 = sin_scaled(angle, hw), s2 = sin_scaled(angle, hh);
    const media::Vertex corners[4] = {
        corner(cx - c1 - s2, cy - s1 + c2, t.left, t.bottom),
        corner(cx - c1 + s2, cy - s1 - c2, t.left, t.top),
        corner(cx + c1 + s2, cy + s1 - c2, t.right, t.top),
        corner(cx + c1 - s2, cy + s1 + c2, t.right, t.bottom),
    };
    media::emit_quad(corners);
}

void draw_text(int32_t x, int32_t y, const char* text) {
    bind_texture(TEX_FONT);
    for (int32_t i = 0; text[i] != '\0'; ++i) {
        // Signed like the original char, so bytes above 127 land before the sheet, not after.
        const int32_t k = static_cast<int8_t>(text[i]) - FIRST_GLYPH_CODE;
        const int32_t column = k % GLYPHS_PER_ROW, row = k / GLYPHS_PER_ROW;
        draw_sprite(x + GLYPH_WIDTH * i, y, GLYPH_WIDTH, GLYPH_HEIGHT, column * GLYPH_WIDTH, row * GLYPH_HEIGHT,
                    GLYPH_WIDTH, GLYPH_HEIGHT, 0);
    }
}

// Built from ANGLE_TURN rather than two pi, so a quarter turn is not exactly 1 and 0.
void build_trig_tables() {
    for (int32_t i = 0; i < ANGLE_STEPS; ++i) {
        const double a = i * ANGLE_TURN * ANGLE_STEP_FRACTION;
        sin_table[i] = std::sin(a);
        cos_table[i] = std::cos(a);
    }
}

int32_t sin_scaled(int32_t angle, int32_t amount) {
    return static_cast<int32_t>(amount * sin_table[table_index(angle)]);
}

int32_t cos_scaled(int32_t angle, int32_t amount) {
    return static_cast<int32_t>(amount * cos_table[table_index(angle)]);
}

int32_t sign_of(double value) {
    if (value < 0) return -1;
    if (value > 0) return 1;
    return 0;
}

int32_t truncate_within(double value, double limit) {
    if (!(value == value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -limit, limit));
}

}  // namespace vorlank
