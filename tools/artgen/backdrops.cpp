// Parallax backdrops: clouds, far and near landscape layers. Every layer is periodic
// over its own width (the game repeats it side by side) and transparent above its
// skyline, so the sky colour the game fills behind shows through.
#include <algorithm>
#include <cmath>

#include "painters.h"

namespace vorlank::art {

namespace {

int wrap(int v, int period) { return ((v % period) + period) % period; }

// A skyline periodic over period pixels: a sum of sines with whole cycles.
double skyline(int x, int period, double base, double a1, int k1, double a2, int k2, double phase) {
    double t = 2 * PI * x / period;
    return base + a1 * std::sin(k1 * t + phase) + a2 * std::sin(k2 * t + phase * 2.3);
}

Canvas cloud(int w, int h, const Ramp& r) {
    Canvas c(w, h);
    struct Puff {
        double x, y, rx, ry;
    };
    const Puff puffs[] = {{22, 38, 16, 12}, {44, 28, 20, 17}, {70, 24, 22, 19}, {94, 34, 18, 14},
                          {58, 42, 28, 11}, {32, 44, 20, 9},  {86, 44, 20, 9}};
    Mask all(w, h);
    for (const Puff& p : puffs) all = mask_union(all, ellipse_mask(w, h, p.x, p.y, p.rx, p.ry));
    // A flat underside, as clouds have.
    for (int y = 50; y < h; ++y)
        for (int x = 0; x < w; ++x) all.set(x, y, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!all.at(x, y)) continue;
            // Light from the top-left: each puff's own round shading, the brightest wins.
            double best = 0;
            for (const Puff& p : puffs) {
                double nx = (x + 0.5 - p.x) / p.rx, ny = (y + 0.5 - p.y) / p.ry;
                double d = nx * nx + ny * ny;
                if (d > 1) continue;
                double light = -0.55 * nx - 0.65 * ny + 0.52 * std::sqrt(1 - d);
                best = std::max(best, light);
            }
            int k = static_cast<int>(best * 3.2 + dither(x, y) - 0.2);
            if (y >= 46) k = std::min(k, 1);
            c.put(x, y, r.at(k));
        }
    return c;
}

// A filled landscape layer: transparent above top(x), a lit rim, then the body.
template <typename Top, typename Body>
Canvas layer(int w, int h, Top top, Body body) {
    Canvas c(w, h);
    for (int x = 0; x < w; ++x) {
        int edge = static_cast<int>(top(x));
        for (int y = std::max(edge, 0); y < h; ++y) c.put(x, y, body(x, y, y - edge));
    }
    return c;
}

Canvas hills(int w, int h) {
    Ramp r = ramp("hillfar");
    auto top = [&](int x) { return skyline(x, w, 30, 12, 1, 6, 3, 0.7); };
    Canvas c = layer(w, h, top, [&](int x, int y, int depth) {
        if (depth < 2) return r.at(2);
        // Lighter on the sunny upper slopes, darker toward the foot of the hills.
        double shade = smooth_noise(x, y, 24, w, h, 8) * 0.5 + 0.5 - depth / 160.0;
        return r.at(shade + dither(x, y) * 0.3 > 0.78 ? 2 : (shade + dither(x, y) * 0.3 > 0.45 ? 1 : 0));
    });
    // An old temple on the far crest, hazy with distance: a colonnade under what is left
    // of its lintel, the last column snapped. It belongs to the meadow's past and to the
    // ruins ahead.
    int x0 = 78;
    int ground = static_cast<int>(top(x0 + 14)) + 2;
    Mask ruin(w, h);
    auto column = [&](int x, int height) {
        for (int y = ground - height; y < ground + 2; ++y)
            for (int dx = 0; dx < 3; ++dx) ruin.set(x + dx, y);
    };
    column(x0, 15);
    column(x0 + 8, 15);
    column(x0 + 16, 15);
    column(x0 + 24, 8);
    for (int x = x0 - 2; x < x0 + 21; ++x)
        for (int y = ground - 18; y < ground - 15; ++y) ruin.set(x, y);
    for (int x = x0 - 1; x < x0 + 12; ++x) ruin.set(x, ground - 19);  // the pediment's broken foot
    for (int x = x0 - 3; x < x0 + 28; ++x) ruin.set(x, ground + 1);   // the platform it stands on
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ruin.at(x, y)) c.put(x, y, (ruin.at(x - 1, y) && ruin.at(x, y - 1)) ? r.at(1) : r.at(2));
    return c;
}

// Haze, from a mist's lit top down to the colour of the sky itself. Whatever shows at
// the bottom of the view, and so at the bottom of a pit, is the open air below the
// stage: never a floor, a bank of leaves or a hill one could land on.
// A warm haze starts from the low sun's pink instead of frost.
uint8_t haze(int x, int y, double t, bool warm = false) {
    Ramp sky = ramp("sky");
    const uint8_t steps[] = {ramp(warm ? "cloudwarm" : "frost").at(2), ramp("frost").at(1), sky.at(2), sky.at(1)};
    const double k = std::clamp(t, 0.0, 1.0) * 3 + dither(x, y) - 0.5;
    return steps[std::clamp(static_cast<int>(std::lround(k)), 0, 3)];
}

// A bank of mist lying in the valley below the stage, its billows lit from above, its
// body thinning into the sky's colour. The lower part repeats as the near fill, so it
// is the sky's colour with a few streaks of haze, periodic over 64 rows.
Canvas mist_bank(int w, int h, int base, int fill_top, bool warm) {
    // Round billows side by side, periodic over the width, like the clouds' puffs.
    struct Billow {
        double at, radius;
    };
    const Billow billows[] = {{0.10, 11}, {0.33, 8}, {0.52, 13}, {0.78, 9}};
    auto top = [&](int x) {
        double y = base;
        for (const Billow& b : billows) {
            double dx = x + 0.5 - b.at * w;
            dx -= w * std::round(dx / w);
            if (std::abs(dx) < b.radius) y = std::min(y, base + 3 - std::sqrt(b.radius * b.radius - dx * dx));
        }
        return y;
    };
    return layer(w, h, top, [&](int x, int y, int depth) {
        if (y >= fill_top) {
            const int fy = wrap(y - fill_top, 64);
            const double streak = smooth_noise(x * 0.25, fy, 4, w / 4, 64, 17);
            return haze(x, fy, streak > 0.72 ? 0.6 : 1.0, warm);
        }
        // A soft top, a rim lit where the billow faces the light, then the haze thins
        // with depth and in slow horizontal streaks.
        if (depth < 2 && dither(x, y) > (depth + 1) / 3.0) return CLEAR;
        if (depth < 3 && top(x + 1) >= top(x)) return haze(x, y, 0.0, warm);
        const double streak = smooth_noise(x * 0.25, y, 4, w / 4, h, 16) - 0.5;
        return haze(x, y, (depth - 3) / 18.0 + 0.35 + streak * 0.5, warm);
    });
}

// A flat-topped butte with sheer cliffs over talus slopes, its open sides meeting the
// next copy's: a range of mesas banded with strata in the warm light of a low sun, their
// shadows lost in haze.
Canvas mesa(int w, int h) {
    Ramp mesa = ramp("mesa");
    const uint8_t m[] = {ramp("cloudwarm").at(0), mesa.at(1), mesa.at(2), mesa.at(3)};
    auto top = [&](int x) {
        double d = std::abs(x + 0.5 - w / 2.0);
        double y = d < 26 ? 34 + 2 * std::sin(x * 0.7) : (d < 34 ? 34 + (d - 26) * 5 : 74 + (d - 34) * 0.9);
        return y + 1.5 * std::sin(x * 0.31);
    };
    return layer(w, h, top, [&](int x, int y, int depth) {
        double d = x + 0.5 - w / 2.0;
        bool cliff = std::abs(d) < 34 && y < 80;
        // The sunlit face turns to the left; the right side and the talus sink into haze.
        int level = cliff ? (d < 8 ? 3 : (d < 24 ? 2 : 1)) : (d < 0 ? 2 : 1);
        int band = wrap(y + static_cast<int>(std::sin(x * 0.2) * 1.5), 9);
        if (cliff && band == 0) level -= 1;
        if (cliff && band == 1 && level < 3) level += 1;
        if (depth < 2) level = 3;
        if (y > 100) level = std::min(level, 1);
        // The talus sinks into the warm haze of the valley, down to the sky's colour.
        if (y > 104 && dither(x, y) < (y - 104) / 14.0) return haze(x, y, (y - 104) / 40.0 + 0.4, true);
        return m[std::clamp(level, 0, 3)];
    });
}

// A far wooded ridge, blue with distance: a fringe of conifer tips on its crest, its
// slopes sinking into haze. It reads as the forest beyond the trees one walks among and
// as the wooded upland a canyon is cut into; nothing in it stands at walking height.
Canvas wooded_ridge(int w, int h, int seed) {
    Ramp r = ramp("hillfar");
    constexpr int TREES = 14;
    auto crest = [&](int x) { return skyline(x, w, 46, 5, 1, 3, 2, 0.9); };
    auto top = [&](int x) {
        double best = crest(x);
        for (int t = 0; t < TREES; ++t) {
            double dx = x + 0.5 - (t + 0.5) * w / TREES;
            dx -= w * std::round(dx / w);
            const double tip = crest(x) - 4 - noise(t, 0, seed) * 7 + std::abs(dx) * 2.4;
            best = std::min(best, tip);
        }
        return best;
    };
    return layer(w, h, top, [&](int x, int y, int depth) {
        if (y > 84) return haze(x, y, (y - 84) / 30.0 + 0.4, true);
        if (depth < 1) return r.at(2);
        const double shade = smooth_noise(x, y, 6, w, h, seed + 1) + dither(x, y) * 0.4;
        const uint8_t body = shade > 0.95 ? r.at(1) : r.at(0);
        // The lowest slopes melt into the haze of the valley.
        return y > 62 && dither(x, y) < (y - 62) / 22.0 ? haze(x, y, 0.4, true) : body;
    });
}

void put_layer(SheetCanvas& s, const std::string& name, const Canvas& c) { s.place(name, c); }

}  // namespace

void paint_back0(SheetCanvas& s) {
    const ArtRect& r = s.rect("plain");
    Canvas c(r.w, r.h);
    Ramp sky = ramp("sky");
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) c.put(x, y, sky.at(2 - static_cast<int>((y + dither(x, y) * 8) * 3 / (r.h + 8))));
    c.put(0, 0, CLEAR);
    s.place("plain", c);
}

void paint_back1(SheetCanvas& s) {
    put_layer(s, "clouds", cloud(s.rect("clouds").w, s.rect("clouds").h, ramp("cloud")));
    put_layer(s, "hills", hills(s.rect("hills").w, s.rect("hills").h));
    const ArtRect& near = s.rect("near");
    put_layer(s, "near", mist_bank(near.w, near.h, 44, s.rect("near_fill").v - near.v, false));
}

void paint_back2(SheetCanvas& s) {
    // Clouds with warm undersides: the low sun of the canyon and of the sea of clouds
    // below the sky fortress.
    put_layer(s, "clouds", cloud(s.rect("clouds").w, s.rect("clouds").h, ramp("cloudwarm")));
    put_layer(s, "far", mesa(s.rect("far").w, s.rect("far").h));
    const ArtRect& mid = s.rect("middle");
    put_layer(s, "middle", wooded_ridge(mid.w, mid.h, 21));
    const ArtRect& near = s.rect("near");
    put_layer(s, "near", mist_bank(near.w, near.h, 18, near.h, true));
}

}  // namespace vorlank::art
