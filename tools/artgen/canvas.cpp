// Indexed drawing surface, palette and font readers, and the shared primitives.
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/text.h"

namespace vorlank::art {

namespace {
// The palette and font are state shared by the whole program. ramp() and text_mask() read them
// directly, so set_palette and set_font must run before anything is drawn. Until then ramp() ends
// the program for any name and text_mask() returns an empty mask.
Palette current_palette;
Font current_font;
}  // namespace

// Indices are handed out in file order across all lines, so a first ramp of 1 colour takes index 0
// and a second of 3 colours takes 1..3. Reordering lines therefore renumbers colours, and the very
// first colour is the one that CLEAR stands for. The result is appended to and not cleared, and
// after a failure it may be partly filled.
bool read_palette(const std::string& path, Palette& result, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    int line_number = 0;
    int next = 0;
    while (std::getline(in, line)) {
        ++line_number;
        // A '#' starts a comment, so colours are written without one. With no '#', find gives npos
        // and substr keeps the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string name, hex;
        if (!(words >> name)) continue;
        Ramp r;
        // After 256 colours this cast wraps to 0, but such a line then fails below, either on its
        // first colour or for having none, so the wrapped ramp is not stored.
        r.first = static_cast<uint8_t>(next);
        r.count = 0;
        while (words >> hex) {
            char* end = nullptr;
            unsigned long value = std::strtoul(hex.c_str(), &end, 16);
            // Short forms are refused, not expanded: fff has only 3 characters.
            if (hex.size() != 6 || *end != '\0') {
                error = path + ":" + std::to_string(line_number) + ": bad colour '" + hex + "'";
                return false;
            }
            if (next >= 256) {
                error = path + ":" + std::to_string(line_number) + ": more than 256 colours";
                return false;
            }
            // The casts keep the low 8 bits of each shift: ff8000 gives 255, 128, 0, and as colour
            // 2 it fills bytes 6 to 8.
            result.rgb[next * 3 + 0] = static_cast<uint8_t>(value >> 16);
            result.rgb[next * 3 + 1] = static_cast<uint8_t>(value >> 8);
            result.rgb[next * 3 + 2] = static_cast<uint8_t>(value);
            ++next;
            ++r.count;
        }
        if (r.count == 0) {
            error = path + ":" + std::to_string(line_number) + ": ramp '" + name + "' has no colour";
            return false;
        }
        result.ramps.emplace_back(name, r);
    }
    // A file of nothing but blank and comment lines gets this far without an error.
    if (result.ramps.empty() || result.ramps.front().second.first != 0) {
        error = path + ": no colours";
        return false;
    }
    return true;
}

void set_palette(const Palette& p) { current_palette = p; }
const Palette& palette() { return current_palette; }

// The first ramp of that name wins, since read_palette lets a name appear twice. Ending the
// program here means a painter never has to test for a missing ramp.
Ramp ramp(const std::string& name) {
    for (const auto& [ramp_name, r] : current_palette.ramps) {
        if (ramp_name == name) return r;
    }
    std::fprintf(stderr, "artgen: palette has no ramp '%s'\n", name.c_str());
    std::exit(1);
}

// Looks for exactly 1, which works because Mask::set and the mask functions store bools. Another
// nonzero value written straight into on would count as set in at() but be missed here.
bool Mask::empty() const { return std::find(on.begin(), on.end(), 1) == on.end(); }

// put() drops pixels outside the canvas, so the rectangle may overhang any edge; a width or height
// of zero or less draws nothing.
void Canvas::fill(int x, int y, int width, int height, uint8_t c) {
    for (int yy = y; yy < y + height; ++yy)
        for (int xx = x; xx < x + width; ++xx) put(xx, yy, c);
}

// Only the destination needs clipping, which put() does: with x = -3 the three left columns of src
// are lost.
void Canvas::blit(const Canvas& src, int x, int y) {
    for (int yy = 0; yy < src.h; ++yy)
        for (int xx = 0; xx < src.w; ++xx)
            if (src.px[yy * src.w + xx] != CLEAR) put(x + xx, y + yy, src.px[yy * src.w + xx]);
}

// The mask is a snapshot taken before any pixel is written. Testing the live canvas instead would
// make each new outline pixel count as drawn, and the colour would flood to the right and down.
void Canvas::outline(uint8_t c) {
    Mask drawn = mask();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!drawn.at(x, y) &&
                (drawn.at(x - 1, y) || drawn.at(x + 1, y) || drawn.at(x, y - 1) || drawn.at(x, y + 1)))
                put(x, y, c);
}

Mask Canvas::mask() const {
    Mask m(w, h);
    for (size_t i = 0; i < px.size(); ++i) m.on[i] = px[i] != CLEAR;
    return m;
}

// Coordinates become unsigned before they are multiplied, so overflow wraps in a defined way and
// negative input works too. Changing any constant here changes every texture built on this noise.
double noise(int x, int y, int seed) {
    uint32_t n = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    n = (n ^ (n >> 13)) * 1274126177u;
    n ^= n >> 16;
    // Keeping 24 bits and dividing by 2 to the 24th gives a result that can be 0 but never reaches
    // 1.
    return (n & 0xffffff) / static_cast<double>(0x1000000);
}

// Blends the noise values at the four corners of the cell around the point. The repeat is exact
// only if the period is a multiple of the cell size: a period of 100 with cells of 24 gives 4
// cells, which repeat after 96 pixels.
double smooth_noise(double x, double y, int cell, int period_x, int period_y, int seed) {
    // At least one cell is kept, or a period shorter than the cell would make corner() divide by
    // zero.
    int cells_x = std::max(1, period_x / cell), cells_y = std::max(1, period_y / cell);
    double fx = x / cell, fy = y / cell;
    // floor, not truncation, keeps the fraction in 0..1 left of the origin: x = -2 with cell 8
    // gives ix = -1 and tx = 0.75.
    int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    double tx = fx - ix, ty = fy - iy;
    // This curve is flat at both ends, so no crease shows where cells meet; 0.75 becomes 0.84375.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Wrapping the corner index makes the last cell blend into the first. The second % is needed
    // because the first can leave a negative remainder.
    auto corner = [&](int cx, int cy) {
        return noise(((cx % cells_x) + cells_x) % cells_x, ((cy % cells_y) + cells_y) % cells_y, seed);
    };
    double top = corner(ix, iy) * (1 - tx) + corner(ix + 1, iy) * tx;
    double bottom = corner(ix, iy + 1) * (1 - tx) + corner(ix + 1, iy + 1) * tx;
    return top * (1 - ty) + bottom * ty;
}

double dither(int x, int y) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The half step centres the 16 thresholds, from 0.03125 to 0.96875, so they average 0.5 and
    // never reach 0 or 1. The & 3 also repeats correctly for negative coordinates.
    return (bayer[y & 3][x & 3] + 0.5) / 16.0;
}

Mask ellipse_mask(int w, int h, double cx, double cy, double rx, double ry) {
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Distances are taken from pixel centres, so an ellipse centred on 12 covers columns
            // 11 and 12 alike. Both radii must be nonzero.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) m.set(x, y);
        }
    return m;
}

Mask polygon_mask(int w, int h, const std::vector<std::pair<double, double>>& points) {
    Mask m(w, h);
    size_t n = points.size();
    for (int y = 0; y < h; ++y) {
        double sy = y + 0.5;
        for (int x = 0; x < w; ++x) {
            double sx = x + 0.5;
            bool inside = false;
            // j trails i and starts at the last point, which closes the polygon without repeating
            // its first point. Each edge crossed to the right of the pixel flips inside, so the
            // winding direction does not matter.
            for (size_t i = 0, j = n - 1; i < n; j = i++) {
                auto [xi, yi] = points[i];
                auto [xj, yj] = points[j];
                // The first test fails for horizontal edges, so the division never sees zero.
                // Comparing both ends with the same > counts a vertex level with the pixel centre
                // only once.
                if ((yi > sy) != (yj > sy) && sx < (xj - xi) * (sy - yi) / (yj - yi) + xi) inside = !inside;
            }
            if (inside) m.set(x, y);
        }
    }
    return m;
}

Mask line_mask(int w, int h, double x0, double y0, double x1, double y1, double thickness) {
    Mask m(w, h);
    double dx = x1 - x0, dy = y1 - y0;
    double length2 = dx * dx + dy * dy;
    double r = thickness / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // A segment of zero length uses t = 0 and comes out as a disc. Clamping t makes the
            // distance run to the nearer end point, which rounds the ends of the line.
            double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
            if (ex * ex + ey * ey <= r * r) m.set(x, y);
        }
    return m;
}

// Pixels are matched by position in the array, so both masks must have the same width and height;
// mask_minus needs this too.
Mask mask_union(const Mask& a, const Mask& b) {
    Mask m = a;
    for (size_t i = 0; i < m.on.size(); ++i) m.on[i] = a.on[i] || b.on[i];
    return m;
}

Mask mask_minus(const Mask& a, const Mask& b) {
    Mask m = a;
    for (size_t i = 0; i < m.on.size(); ++i) m.on[i] = a.on[i] && !b.on[i];
    return m;
}

void paint(Canvas& canvas, const Mask& mask, const Ramp& r, int level, bool bevel) {
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x) {
            if (!mask.at(x, y)) continue;
            int k = level;
            if (bevel) {
                // The lit rim is tested first, so a shape one pixel thick comes out light. Outside
                // the mask at() is false, so a shape cut by the canvas edge gets a rim there as
                // well.
                if (!mask.at(x - 1, y) || !mask.at(x, y - 1)) k += 1;
                else if (!mask.at(x + 1, y) || !mask.at(x, y + 1)) k -= 1;
            }
            canvas.put(x, y, r.at(k));
        }
}

void paint_round(Canvas& canvas, const Mask& mask, const Ramp& r, double cx, double cy, double rx, double ry,
                 double bias) {
    // Light from the top-left and a little toward the viewer.
    const double lx = -0.55, ly = -0.65, lz = 0.52;
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x) {
            if (!mask.at(x, y)) continue;
            double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            double d = nx * nx + ny * ny;
            // A mask may reach beyond the ellipse. Such pixels are pulled back to its rim, which
            // also keeps the square root below from going negative.
            if (d > 1) {
                double s = 1 / std::sqrt(d);
                nx *= s;
                ny *= s;
                d = 1;
            }
            double nz = std::sqrt(1 - d);
            double light = std::clamp(nx * lx + ny * ly + nz * lz + bias, 0.0, 1.0);
            // Dither moves the step by up to half either way: light 0.5 on 4 colours gives 1.53 to
            // 2.47, a mix of steps 1 and 2. Ramp::at clamps what passes the top step.
            int k = static_cast<int>(light * r.count * 0.999 + dither(x, y) - 0.5);
            canvas.put(x, y, r.at(k));
        }
}

void paint_by(Canvas& canvas, const Mask& mask, const std::function<uint8_t(int, int)>& colour) {
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x) {
            if (!mask.at(x, y)) continue;
            uint8_t c = colour(x, y);
            if (c != CLEAR) canvas.put(x, y, c);
        }
}

namespace {

constexpr int FONT_ROWS = 7;
constexpr int NARROW_COLUMNS = 5;
constexpr int WIDE_COLUMNS = 7;

// The length must match exactly, so even a trailing space makes a row invalid.
bool glyph_row(const std::string& line, size_t columns) {
    return line.size() == columns && line.find_first_not_of(".#") == std::string::npos;
}

}  // namespace

bool read_font(const std::string& path, Font& result, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    // A glyph is a line "char X" (X in UTF-8) or "code N", then 7 rows: 5 characters
    // for ASCII, 7 for the full-width characters beyond it.
    std::string line;
    int line_number = 0;
    // Null until the first header, which is how a row ahead of any glyph is caught. Pointers into
    // the map stay valid as it grows.
    std::vector<std::string>* rows = nullptr;
    size_t columns = 0;
    std::string name;
    auto fail = [&](const std::string& problem) {
        error = path + ":" + std::to_string(line_number) + ": " + problem;
        return false;
    };
    auto start_glyph = [&](char32_t code) {
        name = "glyph " + std::to_string(static_cast<uint32_t>(code));
        if (code >= 32 && code < 128) {
            rows = &result.rows[code - 32];
            columns = NARROW_COLUMNS;
        } else {
            rows = &result.wide[code];
            columns = WIDE_COLUMNS;
        }
        if (!rows->empty()) return fail(name + " is given twice");
        return true;
    };
    while (std::getline(in, line)) {
        ++line_number;
        // Comments start with ';' here because '#' is a set pixel and may begin a row.
        if (line.empty() || line[0] == ';') continue;
        if (line.rfind("char ", 0) == 0 && line.size() >= 6) {
            size_t at = 5;
            const char32_t code = next_code_point(line, at);
            // U+FFFD is the Unicode replacement character. Requiring at to reach the end of the
            // line refuses a second character, as in "char AB".
            if (code < 32 || code == 0xFFFD || at != line.size()) return fail("'char' takes one character in UTF-8");
            if (!start_glyph(code)) return false;
        } else if (line.rfind("code ", 0) == 0) {
            // atoi gives 0 for text that is not a number, which the range test then refuses.
            const int code = std::atoi(line.c_str() + 5);
            if (code < 32 || code >= 128) return fail("'code' takes 32..127");
            if (!start_glyph(static_cast<char32_t>(code))) return false;
        } else if (rows != nullptr) {
            if (!glyph_row(line, columns))
                return fail("rows of " + name + " are " + std::to_string(columns) + " of '.' or '#'");
            if (rows->size() >= FONT_ROWS) return fail(name + " has more than 7 rows");
            rows->push_back(line);
        } else {
            return fail("row outside a glyph");
        }
    }
    // Missing rows can only be known after the last line. An ASCII glyph without rows passes as
    // absent from the font, which is what Font::has reports.
    for (int c = 0; c < 96; ++c) {
        if (!result.rows[c].empty() && result.rows[c].size() != FONT_ROWS) {
            error = path + ": glyph " + std::to_string(c + 32) + " has " + std::to_string(result.rows[c].size()) +
                    " rows, not 7";
            return false;
        }
    }
    // An entry exists here only because a header created it, so one with no rows is an error.
    for (const auto& [code, glyph] : result.wide) {
        if (glyph.size() != FONT_ROWS) {
            error = path + ": glyph " + std::to_string(static_cast<uint32_t>(code)) + " has " +
                    std::to_string(glyph.size()) + " rows, not 7";
            return false;
        }
    }
    return true;
}

void set_font(const Font& f) { current_font = f; }
const Font& font() { return current_font; }

Mask glyph_mask(int w, int h, const std::vector<std::string>& rows, int x, int y, int sx, int sy) {
    Mask m(w, h);
    for (size_t gy = 0; gy < rows.size(); ++gy)
        for (size_t gx = 0; gx < rows[gy].size(); ++gx)
            if (rows[gy][gx] == '#')
                for (int yy = 0; yy < sy; ++yy)
                    for (int xx = 0; xx < sx; ++xx)
                        m.set(x + static_cast<int>(gx) * sx + xx, y + static_cast<int>(gy) * sy + yy);
    return m;
}

Mask text_mask(int w, int h, const std::string& text, int x, int y, int sx, int sy, int advance) {
    Mask m(w, h);
    for (size_t i = 0; i < text.size(); ++i) {
        int code = static_cast<unsigned char>(text[i]);
        // A byte without a glyph is skipped but still takes its advance, because positions come
        // from i. The cast above keeps bytes over 127 from turning negative.
        if (!current_font.has(code)) continue;
        m = mask_union(m, glyph_mask(w, h, current_font.rows[code - 32], x + static_cast<int>(i) * advance, y, sx, sy));
    }
    return m;
}

int text_width(const std::string& text, int sx, int advance) {
    // The last letter counts its 5 drawn columns, not a full advance: 3 letters with sx 2 and
    // advance 12 give 2 * 12 + 10 = 34. The empty case comes first because size() - 1 would wrap.
    return text.empty() ? 0 : static_cast<int>(text.size() - 1) * advance + 5 * sx;
}

}  // namespace vorlank::art
