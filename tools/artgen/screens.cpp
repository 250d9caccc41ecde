// The pictures of the screens: fonts, the menu sheet, the studio logo, the title
// lettering, the head-up display's hearts and gauge, and the window icon.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "painters.h"
#include "platform/text.h"

namespace vorlank::art {

namespace {

uint8_t ink() { return ramp("ink").first; }

// Font glyphs are white so the game's current colour tints them; the outline keeps
// them readable on the light sky and on the dark panels alike. Font pixels are 2 x 2
// from row 5 of the 16 x 24 cell; a full-width glyph spans the cell, outline included.
Canvas glyph(const std::vector<std::string>& rows, int style) {
    Canvas c(16, 24);
    if (rows.empty()) return c;
    const int columns = static_cast<int>(rows[0].size());
    Mask m = glyph_mask(16, 24, rows, (16 - 2 * columns) / 2, 5, 2, 2);
    if (style == 0 && columns < 7) {
        // Strokes three texels wide: the score is tinted dark blue and must stay legible
        // over the darker stage sheets, where two-texel strokes thin out. A full-width
        // glyph has no column to spare for it, and is only drawn white on a dark panel.
        Mask bold = m;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 16; ++x)
                if (m.at(x - 1, y)) bold.set(x, y);
        m = bold;
    }
    Ramp light = ramp("feather");
    uint8_t white = ramp("white").first;
    paint_by(c, m, [&](int, int y) -> uint8_t {
        if (style == 0) return y >= 17 ? light.at(2) : white;
        // The alternate face: a top-lit gradient.
        return y < 9 ? white : (y < 14 ? light.at(3) : light.at(2));
    });
    if (style == 1) {
        // A drop shadow below-right instead of a full outline's bottom edge.
        Canvas shadow(16, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 16; ++x)
                if (m.at(x - 1, y - 1) && !m.at(x, y)) shadow.put(x, y, ink());
        c.blit(shadow, 0, 0);
    }
    ink_outline(c);
    return c;
}

// Narrow bold letters for the 64-pixel menu labels: font pixels 1 x 2, thickened by one
// column, 8 pixels per letter.
Mask label_mask(int w, int h, const std::string& text) {
    int width = static_cast<int>(text.size()) * 8 - 2;
    int x0 = (w - width) / 2, y0 = (h - 14) / 2;
    Mask m = text_mask(w, h, text, x0, y0, 1, 2, 8);
    Mask bold = m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (m.at(x - 1, y)) bold.set(x, y);
    return bold;
}

Canvas label(int w, int h, const std::string& text, const Ramp& tint) {
    Canvas c(w, h);
    Mask m = label_mask(w, h, text);
    uint8_t white = ramp("white").first;
    paint_by(c, m, [&](int, int y) -> uint8_t { return y < h / 2 ? white : tint.top(); });
    ink_outline(c);
    return c;
}

Canvas big_text(int w, int h, const std::string& text, int sx, int sy, int advance, const Ramp& fill) {
    Canvas c(w, h);
    int width = text_width(text, sx, advance);
    Mask m = text_mask(w, h, text, (w - width) / 2, (h - 7 * sy) / 2, sx, sy, advance);
    paint(c, m, fill, 2);
    ink_outline(c);
    return c;
}

Canvas panel_tile(int w, int h) {
    Canvas c(w, h);
    Ramp p = ramp("panel");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A quiet diagonal weave, periodic over the tile.
            int k = ((x + y) % 16 < 2 || (x - y + 160) % 16 < 1) ? 2 : 1;
            c.put(x, y, p.at(k));
        }
    return c;
}

Canvas panel_edge(int w, int h) {
    Canvas c(w, h);
    Ramp g = ramp("gold"), p = ramp("panel");
    for (int x = 0; x < w; ++x) {
        c.put(x, 0, ink());
        c.put(x, 1, g.at(3));
        c.put(x, 2, g.at(2));
        c.put(x, 3, g.at(1));
        c.put(x, 4, ink());
        for (int y = 5; y < h; ++y) c.put(x, y, p.at(y == 5 ? 0 : 1));
        if (x % 16 == 8) c.put(x, 2, g.at(3));
    }
    return c;
}

Canvas bar(int w, int h) {
    Canvas c(w, h);
    Ramp p = ramp("panel"), g = ramp("gold");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t colour = p.at(y < 2 ? 3 : (y < 14 ? 1 : 0));
            if (y == 16 || y == 20) colour = ink();
            if (y >= 17 && y <= 19) colour = g.at(y == 17 ? 3 : (y == 18 ? 2 : 1));
            if (y > 20) colour = CLEAR;
            c.put(x, y, colour);
        }
    // Studs along the bar, 20 pixels apart so the 80-pixel tile repeats cleanly.
    for (int i = 0; i < 4; ++i) {
        double x = 10 + i * 20;
        disc(c, x, 8, 2.6, g, 0.2);
    }
    return c;
}

Canvas side_frame(int w, int h) {
    Canvas c(w, h);
    Ramp p = ramp("panel"), g = ramp("gold");
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 12; ++x) c.put(x, y, p.at(x < 2 ? 3 : (x < 9 ? 1 : 0)));
        c.put(12, y, ink());
        c.put(13, y, g.at(3));
        c.put(14, y, g.at(2));
        c.put(15, y, g.at(1));
        c.put(16, y, ink());
    }
    // Ornaments: gold lozenges down the border and corner curls top and bottom.
    for (int i = 0; i < 6; ++i) {
        double y = 20 + i * 40;
        paint(c, polygon_mask(w, h, {{6, y - 6}, {10.5, y}, {6, y + 6}, {1.5, y}}), g, 2);
    }
    for (int corner = 0; corner < 2; ++corner) {
        double y = corner == 0 ? 30 : h - 30;
        Mask curl = ring_sector(w, h, 17, y, 7, 10, corner == 0 ? 270 : 0, corner == 0 ? 360 : 90);
        paint(c, curl, g, 2);
    }
    ink_outline(c);
    return c;
}

// The results page: a light cream weave. Both table blues must read on it and stay
// apart from each other, and the new entry's lighter blue is the hard one: it keeps a
// contrast of 4.5 only over a ground this light, so every texel is one of the two
// lightest steps of the paper. The white name keeps to its ink outline on it.
Canvas results_tile(int w, int h) {
    Canvas c(w, h);
    Ramp paper = ramp("paper");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double n = smooth_noise(x, y, 10, w, h, 9);
            int k = n + dither(x, y) * 0.25 > 0.9 ? 3 : 2;
            // A quiet lattice of thin threads, periodic over the tile.
            if ((x + y) % 40 == 0 || (x - y + 80) % 40 == 0) k = 3;
            if ((x + y) % 40 == 1 || (x - y + 80) % 40 == 1) k = 2;
            c.put(x, y, paper.at(k));
        }
    return c;
}

Canvas cursor() {
    Canvas c(16, 16);
    Mask m = polygon_mask(16, 16, {{2, 2}, {14, 8}, {2, 14}, {5, 8}});
    paint(c, m, ramp("gold"), 2);
    ink_outline(c);
    return c;
}

Canvas star_mark() {
    Canvas c(16, 16);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 10; ++i) {
        double a = rad(90 + i * 36.0);
        double len = i % 2 == 0 ? 7.0 : 3.0;
        pts.emplace_back(8 + std::cos(a) * len, 8.5 - std::sin(a) * len);
    }
    paint_round(c, polygon_mask(16, 16, pts), ramp("gold"), 8, 8.5, 7, 7, 0.35);
    ink_outline(c);
    return c;
}

Mask heart_mask(int w, int h, double x, double y, double s) {
    return mask_union(
        mask_union(ellipse_mask(w, h, x + 4.3 * s, y + 4.5 * s, 3.6 * s, 3.6 * s),
                   ellipse_mask(w, h, x + 10.7 * s, y + 4.5 * s, 3.6 * s, 3.6 * s)),
        polygon_mask(w, h, {{x + 0.9 * s, y + 5.5 * s}, {x + 14.1 * s, y + 5.5 * s}, {x + 7.5 * s, y + 13.5 * s}}));
}

}  // namespace

void paint_font(SheetCanvas& s, int style) {
    for (int n = 1; n < 64; ++n) s.place("glyph" + std::to_string(n), glyph(font().rows[n], style));
    // The characters beyond ASCII go to the cells the game looks them up in.
    for (char32_t code : EXTRA_GLYPHS) {
        const auto found = font().wide.find(code);
        if (found == font().wide.end()) {
            std::fprintf(stderr, "artgen: font.txt has no glyph for U+%04X, which the game draws\n",
                         static_cast<unsigned>(code));
            std::exit(1);
        }
        s.place("glyph" + std::to_string(font_cell(code)), glyph(found->second, style));
    }
    for (const auto& [code, rows] : font().wide) {
        if (font_cell(code) != NO_GLYPH) continue;
        std::fprintf(stderr, "artgen: font.txt: U+%04X has no cell in the font sheet (platform/text.h)\n",
                     static_cast<unsigned>(code));
        std::exit(1);
    }
}

void paint_select(SheetCanvas& s) {
    const ArtRect& prompt = s.rect("prompt");
    s.place("prompt", big_text(prompt.w, prompt.h, "PRESS Z", 2, 2, 12, ramp("feather")));
    s.place("panel", panel_tile(s.rect("panel").w, s.rect("panel").h));
    s.place("panel_top", panel_edge(s.rect("panel_top").w, s.rect("panel_top").h));
    s.place("label_easy", label(64, 24, "EASY", ramp("grass")));
    s.place("label_normal", label(64, 24, "NORMAL", ramp("magic")));
    s.place("label_hard", label(64, 24, "HARD", ramp("scarf")));
    s.place("label_ranking", label(64, 24, "RANKING", ramp("gold")));
    s.place("cursor", cursor());
    s.place("cleared", star_mark());
    s.place("bar", bar(s.rect("bar").w, s.rect("bar").h));
    s.place("side_frame", side_frame(s.rect("side_frame").w, s.rect("side_frame").h));
    s.place("results_tile", results_tile(s.rect("results_tile").w, s.rect("results_tile").h));
}

// The studio mark: a ring cut by a rising spark, beside the studio's name.
void paint_logo(SheetCanvas& s) {
    const ArtRect& r = s.rect("logo");
    Canvas c(r.w, r.h);
    Ramp teal = ramp("cloth"), gold = ramp("gold");
    Mask ring = ring_sector(r.w, r.h, 19, 21, 10, 16, 0, 360);
    Mask cut = polygon_mask(r.w, r.h, {{24, 27}, {37, 40}, {31, 41}, {20, 30}});
    paint_round(c, mask_minus(ring, cut), teal, 19, 21, 16, 16, 0.2);
    paint(c, polygon_mask(r.w, r.h, {{22, 26}, {36, 38}, {33, 40}, {19, 29}}), gold, 2);
    paint(c, polygon_mask(r.w, r.h, {{19, 9}, {22, 17}, {19, 25}, {16, 17}}), gold, 3);
    Mask name = text_mask(r.w, r.h, "QUORVEL", 42, 9, 2, 2, 12);
    paint(c, name, ramp("panel"), 2);
    paint(c, line_mask(r.w, r.h, 42, 29.5, 124, 29.5, 1.6), gold, 2, false);
    ink_outline(c);
    c.put(0, 0, CLEAR);
    s.place("logo", c);
}

void paint_title(SheetCanvas& s) {
    const ArtRect& r = s.rect("title");
    Canvas c(r.w, r.h);
    // A blade drawn under the lettering, point to the right.
    paint(c, polygon_mask(r.w, r.h, {{6, 49}, {180, 47}, {195, 50}, {180, 53}, {6, 51}}), ramp("steel"), 2);
    paint(c, line_mask(r.w, r.h, 8, 44, 8, 56, 3), ramp("gold"), 2);
    const std::string text = "VORLANK";
    const int sx = 4, sy = 6, advance = 26;
    int x0 = (r.w - text_width(text, sx, advance)) / 2, y0 = 3;
    Mask m = text_mask(r.w, r.h, text, x0, y0, sx, sy, advance);
    Ramp gold = ramp("gold");
    uint8_t white = ramp("white").first;
    // Shadow one step down-right, then the letters lit from the top.
    for (int y = r.h - 1; y >= 0; --y)
        for (int x = r.w - 1; x >= 0; --x)
            if (m.at(x - 2, y - 2) && !m.at(x, y)) c.put(x, y, ramp("panel").at(0));
    paint_by(c, m, [&](int x, int y) -> uint8_t {
        if (!m.at(x - 1, y) || !m.at(x, y - 1)) return white;
        if (!m.at(x + 1, y) || !m.at(x, y + 1)) return gold.at(1);
        int band = (y - y0) * 4 / (7 * sy);
        return gold.at(3 - band);
    });
    ink_outline(c);
    c.put(0, 0, CLEAR);
    s.place("title", c);
}

void paint_heart(SheetCanvas& s) {
    Canvas heart(16, 16);
    Mask h = heart_mask(16, 16, 0.5, 1, 1.0);
    paint_round(heart, h, ramp("heart"), 6, 6, 8, 8, 0.3);
    heart.put(4, 4, ramp("white").first);
    ink_outline(heart);
    s.place("heart", heart);

    const ArtRect& frame_rect = s.rect("gauge_frame");
    Canvas frame(frame_rect.w, frame_rect.h);
    Ramp metal = ramp("steel");
    for (int x = 0; x < frame.w; ++x) {
        frame.put(x, 1, metal.at(3));
        frame.put(x, 2, metal.at(2));
        frame.put(x, 13, metal.at(1));
        frame.put(x, 14, metal.at(0));
    }
    for (int y = 1; y < 15; ++y) {
        frame.put(0, y, metal.at(3));
        frame.put(1, y, metal.at(2));
        frame.put(frame.w - 2, y, metal.at(1));
        frame.put(frame.w - 1, y, metal.at(0));
        // Nine cells of 16: a tick between each.
        for (int i = 1; i < 9; ++i)
            if (y >= 3 && y <= 12) frame.put(i * 16, y, (y == 3 || y == 12) ? metal.at(2) : ink());
    }
    for (int x = 0; x < frame.w; ++x) {
        frame.put(x, 0, ink());
        frame.put(x, 15, ink());
    }
    s.place("gauge_frame", frame);

    const ArtRect& fill_rect = s.rect("gauge_fill");
    Canvas fill(fill_rect.w, fill_rect.h);
    Ramp m = ramp("magic");
    for (int y = 3; y < 13; ++y)
        for (int x = 0; x < fill.w; ++x) {
            int k = y < 5 ? 3 : (y < 9 ? 2 : 1);
            // Brighter toward the right end, which is what a part-filled gauge shows.
            if (x > 96 && y == 5) k = 3;
            if ((x % 16) == 15) k -= 1;
            fill.put(x, y, m.at(k));
        }
    s.place("gauge_fill", fill);
}

namespace {

struct Stroke {
    double x0, y0, x1, y1, thickness;
};

// The hero's sign, a wing spread behind a sword, in the coordinates of one icon size.
struct SignShape {
    std::vector<std::pair<double, double>> feathers;
    std::vector<Stroke> feather_strokes;  // darker lines between the feathers
    Stroke blade, hilt, grip;
};

// Each part is outlined on its own so that they stay apart at the icon's few pixels.
void paint_sign(Canvas& icon, const SignShape& shape) {
    Ramp p = ramp("panel"), f = ramp("feather");
    for (int y = 0; y < icon.h; ++y)
        for (int x = 0; x < icon.w; ++x) icon.put(x, y, p.at(y < icon.h / 2 ? 2 : 1));
    auto line = [&](const Stroke& s) { return line_mask(icon.w, icon.h, s.x0, s.y0, s.x1, s.y1, s.thickness); };
    Canvas wing(icon.w, icon.h);
    Mask feathers = polygon_mask(icon.w, icon.h, shape.feathers);
    paint(wing, feathers, f, 2);
    for (const Stroke& stroke : shape.feather_strokes)
        paint_by(wing, line(stroke), [&](int x, int y) { return feathers.at(x, y) ? f.at(1) : CLEAR; });
    ink_outline(wing);
    Canvas sword(icon.w, icon.h);
    paint(sword, line(shape.blade), ramp("steel"), 2);
    paint(sword, line(shape.hilt), ramp("gold"), 2);
    paint(sword, line(shape.grip), ramp("leather"), 2);
    ink_outline(sword);
    icon.blit(wing, 0, 0);
    icon.blit(sword, 0, 0);
}

}  // namespace

void paint_icon(Canvas& icon) {
    SignShape shape{
        {{13, 17}, {17, 9}, {24, 4}, {31, 2}, {29, 8}, {31, 10}, {27, 14}, {29, 17}, {24, 19}, {25, 23}, {19, 22}},
        {},
        {7, 25, 22, 10, 3},
        {5, 20, 12, 27, 2.5},
        {3, 29, 7, 25, 2.5}};
    for (int i = 0; i < 3; ++i) shape.feather_strokes.push_back({16, 17, 28.0 - i * 2, 8.0 + i * 5, 1});
    paint_sign(icon, shape);
}

// The 32-pixel drawing halved would lose its outlines: at 16 pixels one feather stroke,
// a thinner blade, and the hilt and grip a pixel or two each.
void paint_small_icon(Canvas& icon) {
    paint_sign(icon,
               {{{6.5, 8.5}, {8.5, 4.5}, {12, 2}, {16, 1}, {15, 4.5}, {16, 6}, {13.5, 8}, {14.5, 9.5}, {11, 11.5}},
                {{8, 8.5, 14, 4, 1}},
                {3.5, 12.5, 11.5, 4.5, 2},
                {2.5, 10, 6, 13.5, 1.5},
                {1.5, 14.5, 3.5, 12.5, 1.5}});
}

}  // namespace vorlank::art
