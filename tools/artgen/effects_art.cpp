// The effect sheet: dust, slash arcs, sparks, projectile trails, stars, sparkles, the
// appear marks and the combo digits. Effects are light, so they use the bright ends
// of the ramps; the game fades them by alpha.
#include <cmath>

#include "painters.h"

namespace vorlank::art {

namespace {

// Takes frames 0 to 3, the bounds of the radius table. The puff is a little flatter than it is
// wide.
Canvas dust(int f) {
    Canvas c(8, 8);
    Ramp r = ramp("paper");
    const double radius[] = {2.2, 3.0, 3.6, 3.8};
    Mask m = ellipse_mask(8, 8, 4, 4.5, radius[f], radius[f] * 0.85);
    // In frame 0 the threshold is 0, so no pixel drops out; in frame 3 it is 0.66. Adding f to x
    // shifts the dither pattern, so the holes move between frames.
    paint_by(c, m, [&](int x, int y) -> uint8_t {
        // Each frame thins out a little more.
        if (dither(x + f, y) < f * 0.22) return CLEAR;
        return r.at((x + y < 7) ? 3 : 2);
    });
    return c;
}

// A crescent on the left (the attack's forward side), tapering to both tips.
Canvas crescent(int size, double a0, double a1, double width) {
    Canvas c(size, size);
    Ramp m = ramp("magic");
    uint8_t white = ramp("white").first;
    double cx = size / 2.0, cy = size / 2.0, r = size / 2.0 - 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // dy is flipped because canvas y runs downward; angles then count anticlockwise from
            // the right, and 180 points left.
            double dx = x + 0.5 - cx, dy = cy - (y + 0.5);
            // atan2 gives -180 to 180, so the angle is first brought into the turn that starts at
            // a0. With a0 = 100 a pixel at -170 becomes 190 and falls inside an arc ending at 260.
            double a = std::atan2(dy, dx) * 180 / PI;
            while (a < a0) a += 360;
            while (a >= a0 + 360) a -= 360;
            if (a > a1) continue;
            double t = (a - a0) / (a1 - a0);
            // The band swells from nothing at the tips to full width halfway. For an arc of 100 to
            // 260 and width 8, angle 180 gives t = 0.5 and w = 8, while 120 gives t = 0.125 and w
            // about 3.1.
            double w = width * std::sin(t * PI);
            double depth = r - std::sqrt(dx * dx + dy * dy);
            if (depth < 0 || depth > w) continue;
            // The small addend keeps the division defined at a tip, where w can be 0.
            double f = depth / (w + 0.001);
            c.put(x, y, f < 0.35 ? white : (f < 0.7 ? m.at(3) : m.at(2)));
        }
    return c;
}

Canvas star_shape(int size, int points, double outer, double inner, const Ramp& r, double turn) {
    Canvas c(size, size);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < points * 2; ++i) {
        // The first corner points straight up and the rest follow every 180 / points degrees, 36
        // for five points. Even corners are tips, odd ones the notches.
        double a = rad(90 + turn + i * 180.0 / points);
        double len = i % 2 == 0 ? outer : inner;
        pts.emplace_back(size / 2.0 + std::cos(a) * len, size / 2.0 - std::sin(a) * len);
    }
    Mask m = polygon_mask(size, size, pts);
    paint_round(c, m, r, size / 2.0, size / 2.0, outer, outer, 0.35);
    return c;
}

Canvas orb(int size, int f) {
    Canvas c(size, size);
    Ramp m = ramp("magic");
    uint8_t white = ramp("white").first;
    double cx = size / 2.0, r = size * 0.3;
    // A glow with four rays; the second frame swaps the rays to the diagonals.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = x + 0.5 - cx, dy = y + 0.5 - cx;
            double d = std::sqrt(dx * dx + dy * dy);
            // Distance to the nearest axis, or in the second frame to the nearest diagonal; 0.7
            // stands close to 1 / sqrt(2).
            double ray = f == 0 ? std::min(std::abs(dx), std::abs(dy)) : std::abs(std::abs(dx) - std::abs(dy)) * 0.7;
            if (d < r * 0.55) c.put(x, y, white);
            else if (d < r * 0.8) c.put(x, y, m.at(3));
            else if (d < r) c.put(x, y, m.at(2));
            else if (d < size / 2.0 - 1 && ray < 1.0 + size / 64.0) c.put(x, y, d < r * 1.5 ? m.at(3) : m.at(1));
            else if (d < r * 1.25 && dither(x, y) < 0.5) c.put(x, y, m.at(1));
        }
    return c;
}

Canvas sparkle(int f) {
    Canvas c(8, 8);
    Ramp g = ramp("gold");
    uint8_t white = ramp("white").first;
    int arm = f == 0 ? 3 : 2;
    for (int i = -arm; i <= arm; ++i) {
        c.put(4 + i, 4, g.at(3));
        c.put(4, 4 + i, g.at(3));
    }
    if (f == 1) {
        c.put(3, 3, g.at(2));
        c.put(5, 5, g.at(2));
        c.put(3, 5, g.at(2));
        c.put(5, 3, g.at(2));
    }
    // Drawn last, because both arms cross this pixel.
    c.put(4, 4, white);
    return c;
}

Canvas appear(int mode) {
    Canvas c(16, 16);
    if (mode == 1) {
        // Plain arrival: a ring.
        paint(c, ring_sector(16, 16, 8, 8, 4.5, 7, 0, 360), ramp("magic"), 2);
    } else if (mode == 2) {
        // A formation leader: a golden diamond.
        Mask outer = polygon_mask(16, 16, {{8, 0.5}, {15.5, 8}, {8, 15.5}, {0.5, 8}});
        Mask inner = polygon_mask(16, 16, {{8, 4}, {12, 8}, {8, 12}, {4, 8}});
        paint(c, mask_minus(outer, inner), ramp("gold"), 2);
    } else {
        // A follower: a violet four-pointed star.
        Mask m = polygon_mask(16, 16, {{8, 1}, {10, 6}, {15, 8}, {10, 10}, {8, 15}, {6, 10}, {1, 8}, {6, 6}});
        paint(c, m, ramp("violet"), 3);
    }
    return c;
}

Canvas digit(int g, const Ramp& fill, int level) {
    Canvas c(16, 24);
    std::string text(1, static_cast<char>('0' + g));
    // At double size a 5 x 7 glyph covers columns 3 to 12 and rows 5 to 18, which leaves room for
    // the outline.
    Mask m = text_mask(16, 24, text, 3, 5, 2, 2, 12);
    paint(c, m, fill, level);
    ink_outline(c);
    return c;
}

}  // namespace

void paint_effects(SheetCanvas& s) {
    for (int f = 0; f < 4; ++f) s.place("dust", dust(f), f);
    s.place("slash", crescent(32, 100, 260, 8));
    s.place("air_slash", crescent(32, 30, 330, 6));
    s.place("spark", star_shape(16, 4, 7.5, 2.2, ramp("fire"), 0));
    for (int f = 0; f < 2; ++f) {
        // A turn of 36 degrees puts tips where the notches were, so the second frame is the star
        // upside down.
        s.place("bonus_star", star_shape(16, 5, 7.5, 3.2, ramp("gold"), f * 36), f);
        s.place("trail_s", orb(32, f), f);
        s.place("trail_m", orb(48, f), f);
        s.place("trail_l", orb(64, f), f);
        s.place("sparkle", sparkle(f), f);
    }
    s.place("appear1", appear(1));
    s.place("appear2", appear(2));
    s.place("appear3", appear(3));
    for (int g = 0; g < 10; ++g) {
        s.place("digit" + std::to_string(g), digit(g, ramp("gold"), 3));
        s.place("digit_blink" + std::to_string(g), digit(g, ramp("scarf"), 3));
    }
}

}  // namespace vorlank::art
