// Indexed drawing surface and the few primitives every painter shares.
// Shapes are filled from masks so one shading rule (light from the top-left) covers all.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorlank::art {

constexpr uint8_t CLEAR = 0;  // palette index 0: the transparent background

struct Ramp {
    uint8_t first = 0;
    int count = 1;
    // Step k of the ramp, clamped: 0 is the darkest.
    uint8_t at(int k) const { return static_cast<uint8_t>(first + (k < 0 ? 0 : (k >= count ? count - 1 : k))); }
    uint8_t top() const { return at(count - 1); }
};

struct Palette {
    uint8_t rgb[768] = {};
    std::vector<std::pair<std::string, Ramp>> ramps;
};

bool read_palette(const std::string& path, Palette& palette, std::string& error);
// The named ramp; ends the program with a message if the palette lacks it.
Ramp ramp(const std::string& name);
void set_palette(const Palette& palette);
const Palette& palette();

struct Mask {
    int w = 0, h = 0;
    std::vector<uint8_t> on;
    Mask() = default;
    Mask(int width, int height) : w(width), h(height), on(static_cast<size_t>(width) * height, 0) {}
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && on[y * w + x]; }
    void set(int x, int y, bool value = true) {
        if (x >= 0 && y >= 0 && x < w && y < h) on[y * w + x] = value;
    }
    bool empty() const;
};

struct Canvas {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Canvas() = default;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, CLEAR) {}
    uint8_t at(int x, int y) const { return (x >= 0 && y >= 0 && x < w && y < h) ? px[y * w + x] : CLEAR; }
    void put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[y * w + x] = c;
    }
    void fill(int x, int y, int width, int height, uint8_t c);
    // Copies src with its top-left at (x, y); transparent pixels of src are skipped.
    void blit(const Canvas& src, int x, int y);
    // Every clear pixel next to a drawn one (four neighbours) becomes c.
    void outline(uint8_t c);
    Mask mask() const;
};

// Deterministic hash noise in 0..1, periodic when callers wrap their coordinates.
double noise(int x, int y, int seed);
// Smooth value noise with the given cell size, periodic over period_x by period_y pixels.
double smooth_noise(double x, double y, int cell, int period_x, int period_y, int seed);
// 4x4 ordered-dither threshold in 0..1 for pixel (x, y).
double dither(int x, int y);

// Shape masks in canvas coordinates.
Mask ellipse_mask(int w, int h, double cx, double cy, double rx, double ry);
Mask polygon_mask(int w, int h, const std::vector<std::pair<double, double>>& points);
Mask line_mask(int w, int h, double x0, double y0, double x1, double y1, double thickness);
Mask mask_union(const Mask& a, const Mask& b);
Mask mask_minus(const Mask& a, const Mask& b);

// Paints the mask with a ramp step, lighter on its top-left rim and darker on the
// bottom-right rim: the house light direction for every flat shape.
void paint(Canvas& canvas, const Mask& mask, const Ramp& ramp, int level, bool bevel = true);
// Paints the mask as a lit rounded body: the step follows the surface normal of the
// ellipse (cx, cy, rx, ry) against the top-left light, with ordered dithering.
void paint_round(Canvas& canvas, const Mask& mask, const Ramp& ramp, double cx, double cy, double rx, double ry,
                 double bias = 0.0);
// Paints each pixel of the mask by a per-pixel function returning a palette index
// (CLEAR leaves the pixel untouched).
void paint_by(Canvas& canvas, const Mask& mask, const std::function<uint8_t(int, int)>& colour);

// The 1-bit pixel font of assets/art/font.txt: 5 x 7 cells for codes 32..127, and
// full-width 7 x 7 cells for the few characters beyond ASCII that the game shows.
struct Font {
    std::vector<std::string> rows[96];                  // 7 strings of 5 characters, '#' set
    std::map<char32_t, std::vector<std::string>> wide;  // 7 strings of 7 characters
    bool has(int code) const { return code >= 32 && code < 128 && !rows[code - 32].empty(); }
};
bool read_font(const std::string& path, Font& font, std::string& error);
const Font& font();
void set_font(const Font& font);
// Mask of text drawn with the font, each font pixel sx x sy canvas pixels, letters
// advance pixels apart, from (x, y).
Mask text_mask(int w, int h, const std::string& text, int x, int y, int sx, int sy, int advance);
// Mask of one glyph's rows, each font pixel sx x sy canvas pixels, from (x, y).
Mask glyph_mask(int w, int h, const std::vector<std::string>& rows, int x, int y, int sx, int sy);
int text_width(const std::string& text, int sx, int advance);

}  // namespace vorlank::art
