// Drawing primitives, text and the angle tables.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t FLIP_X = 1;
constexpr int32_t FLIP_Y = 2;
constexpr int32_t GLYPH_WIDTH = 16;
constexpr int32_t GLYPH_HEIGHT = 24;
constexpr int32_t GLYPHS_PER_ROW = 8;
constexpr double ANGLE_TURN = 6.2832;
constexpr int32_t ANGLE_STEPS = 256;

// Stand-ins for glEnable/glDisable(GL_TEXTURE_2D), which the callers switch themselves.
void enable_texturing();
void disable_texturing();
void bind_texture(int32_t slot);
void set_color(int32_t r, int32_t g, int32_t b, int32_t a);
void fill_rect(double x, double y, double w, double h);
void draw_sprite(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, int32_t tw, int32_t th,
                 int32_t flip);
void draw_sprite_rotated(int32_t x, int32_t y, int32_t w, int32_t h, int32_t u, int32_t v, int32_t tw, int32_t th,
                         int32_t angle, int32_t flip);
void draw_text(int32_t x, int32_t y, const char* text);
void build_trig_tables();
int32_t sin_scaled(int32_t angle, int32_t amount);
int32_t cos_scaled(int32_t angle, int32_t amount);
int32_t sign_of(double value);
// value truncated toward zero after being held within -limit..limit (NaN gives 0): for
// sums over positions that a stage file may put anywhere in the int32 range.
int32_t truncate_within(double value, double limit);

}  // namespace vorlank
