// The seven stage-object sheets: one layout of named pieces, seven places. Each place
// paints every kind of piece in its own materials (strata, ice, masonry, bark ...);
// every texture is periodic over its piece so grounds tile sideways and fills tile
// both ways. Sheets 0..2 are drawn without colour key, so there every piece is fully
// opaque; the keyed places 3..6 cut gaps, crenels, icicles and fringes out of theirs.
//
// The score is drawn in dark blue over whatever lies at the bottom right of the view,
// which is mostly the body of ground and fill: those bodies stay of middle lightness
// in every place. The dark, massive pieces that close a cave or a castle in are the
// walls, ceilings and pillars.
#include <algorithm>
#include <cmath>
#include <string>

#include "painters.h"

namespace vorlank::art {

namespace {

enum LookId { GRASSLAND, CANYON, RUINS, FORTRESS, FOREST, GLACIER, CASTLE, DUSK_MESA, SUMMIT };

// The look of the second family on the sheets that hold one (sheet 1, sheet 3).
int second_look(int sheet) { return sheet == CANYON ? DUSK_MESA : SUMMIT; }

// What a piece is, which decides its material in each place.
enum Kind { GROUND, FILL, WALL, PILLAR, PLATFORM, BLOCK, BRIDGE, CEILING, GIRDER, STEP };

// Sheets 0..2 are drawn without colour key; so is the dusk family that shares sheet 1.
bool keyed(int id) { return id != GRASSLAND && id != CANYON && id != RUINS && id != DUSK_MESA; }

int wrap(int v, int period) { return ((v % period) + period) % period; }

uint8_t ink() { return ramp("ink").first; }

// Keyed sheets can cut a pixel away; the others draw it as ink.
uint8_t key_or_ink(int id) { return keyed(id) ? CLEAR : ink(); }

// Running-bond bricks: mortar lines dark, each brick lit on its top-left.
uint8_t brick(const Ramp& r, int x, int y, int bw, int bh, int seed, int base = 1) {
    int row = y / bh;
    int bx = wrap(x + (row % 2) * (bw / 2), bw), by = wrap(y, bh);
    if (bx == 0 || by == 0) return r.at(base - 1);
    int id = (x + (row % 2) * (bw / 2)) / bw;
    int level = base + (noise(id, row, seed) > 0.6 ? 1 : 0);
    if (by == 1 || bx == 1) level += 1;
    if (by == bh - 1 || bx == bw - 1) level -= 1;
    if (noise(x, y, seed + 7) > 0.93) level -= 1;
    return r.at(level);
}

// ---- Place materials ----

// Grassland: earth with pebbles.
uint8_t earth(int x, int y, int pw, int ph) {
    Ramp e = ramp("earth");
    double n = smooth_noise(x, y, 8, pw, ph, 11);
    int level = n + dither(x, y) * 0.5 > 0.55 ? 2 : 1;
    double pebble = noise(wrap(x / 3, pw / 3 + 1), wrap(y / 3, ph / 3 + 1), 5);
    if (pebble > 0.975) return ramp("stone").at((x % 3 == 0 || y % 3 == 0) ? 3 : 2);
    if (noise(x, y, 3) > 0.96) return e.at(0);
    return e.at(level);
}

// Canyon: sandstone strata in dusk light, periodic over 32 rows: pale sand, a rose
// band, red rock and a thin violet shadow seam, with cross-bedding in the sand.
uint8_t strata(int x, int y, int pw, int ph) {
    Ramp sand = ramp("sand"), rock = ramp("rock"), dusk = ramp("dusk");
    double n = smooth_noise(x, y, 16, pw, ph, 21);
    int b = wrap(y + static_cast<int>(n * 6), 32);
    int level;
    const Ramp* r;
    if (b < 11) {
        r = &sand;
        level = b == 0 ? 3 : 2;
        if (b > 1 && wrap(x - 3 * b, 23) == 0) level = 1;  // cross-bedding
    } else if (b < 15) {
        r = &dusk;
        level = b == 11 ? 3 : 2;
    } else if (b < 29) {
        r = &rock;
        level = b == 15 ? 3 : (smooth_noise(x, y, 8, pw, ph, 23) > 0.62 ? 1 : 2);
    } else {
        r = &dusk;
        level = b == 31 ? 0 : 1;
    }
    if (noise(x, y, 4) > 0.965) level -= 1;
    return r->at(level);
}

// Ruins: weathered limestone ashlar in big courses, cracked, with moss in the joints.
uint8_t ashlar(int x, int y, int pw, int ph, int bw = 32, int bh = 16, int base = 2) {
    Ramp a = ramp("ashlar");
    uint8_t c = brick(a, x, y, bw, bh, 31, base);
    int row = y / bh;
    int bx = wrap(x + (row % 2) * (bw / 2), bw), by = wrap(y, bh);
    // Chipped corners and a crack now and then.
    if ((bx <= 2 && by <= 2 && noise((x + (row % 2) * (bw / 2)) / bw, row, 33) > 0.5)) return a.at(1);
    int block = (x + (row % 2) * (bw / 2)) / bw;
    if (noise(block, row, 34) > 0.7 && std::abs(bx - bw / 2 - (by - bh / 2) / 2) == 0 && by > 2) return a.at(1);
    double moss = smooth_noise(x, y, 8, pw, ph, 32);
    if (moss > 0.7 && (bx < 3 || by < 3 || moss > 0.8) && dither(x, y) < 0.7)
        return ramp("moss").at(moss > 0.8 ? 2 : 1);
    return c;
}

// Sky fortress: riveted steel plates.
uint8_t plates(int x, int y) {
    Ramp m = ramp("metal");
    int px = wrap(x, 16), py = wrap(y, 16);
    if (px == 0 || py == 0) return m.at(0);
    if ((px == 3 || px == 13) && (py == 3 || py == 13)) return m.at(3);
    int level = 2;
    if (px == 1 || py == 1) level = 3;
    if (px == 15 || py == 15) level = 1;
    if (((x + y) / 4) % 8 == 0 && level == 2) level = 3;
    return m.at(level);
}

// Forest: dark loam threaded with roots and a few stones.
uint8_t loam(int x, int y, int pw, int ph) {
    Ramp l = ramp("loam");
    double n = smooth_noise(x, y, 8, pw, ph, 41);
    int level = n + dither(x, y) * 0.4 > 0.62 ? 3 : 2;
    for (int k = 0; k < 2; ++k) {
        // Roots wander sideways: whole sine cycles so the texture tiles.
        double ry = (k + 0.4) * ph / 2.0 + 5 * std::sin(2 * PI * (x * (k + 1)) / pw + k * 2.1) +
                    2 * std::sin(2 * PI * x * 3 / pw);
        double d = std::abs(y - ry);
        if (d < 1.0) return ramp("bark").at(3);
        if (d < 2.0 && y > ry) return ramp("bark").at(1);
    }
    double stone = noise(wrap(x / 4, pw / 4 + 1), wrap(y / 4, ph / 4 + 1), 43);
    if (stone > 0.97) return ramp("stone").at((x % 4 == 0 || y % 4 == 0) ? 3 : 2);
    if (noise(x, y, 44) > 0.95) return l.at(1);
    return l.at(level);
}

// Forest: bark with vertical grooves, lit from the left.
uint8_t bark(int x, int y, int pw, int ph, bool across) {
    Ramp b = ramp("bark");
    int u = across ? y : x, v = across ? x : y, pu = across ? ph : pw, pv = across ? pw : ph;
    double t = (u + 0.5) / pu;
    int level = t < 0.2 ? 3 : (t < 0.65 ? 2 : (t < 0.9 ? 1 : 0));
    double groove = smooth_noise(u * 3.0, v * 0.25, 4, pu * 3, pv / 4 > 0 ? pv / 4 : 1, 45);
    if (groove > 0.66) level -= 1;
    if (groove < 0.2 && level < 3) level += 1;
    if (noise(u / 2, v / 6, 46) > 0.96) level = 0;  // knots
    return b.at(level);
}

// Forest: a canopy of leaves in rounded clusters, lit from the top-left.
uint8_t canopy(int x, int y, int pw, int ph) {
    Ramp l = ramp("leaves");
    // Each pixel belongs to the nearest of a jittered grid of clusters (wrapped, so the
    // canopy tiles) and is shaded by where it sits on that round cluster.
    const int cell = 10, cols = pw / cell, rows = ph / cell > 0 ? ph / cell : 1;
    double best = 1e9, bx = 0, by = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = x / cell + i, gy = y / cell + j;
            double cx = gx * cell + 2 + noise(wrap(gx, cols), wrap(gy, rows), 49) * (cell - 4);
            double cy = gy * cell + 2 + noise(wrap(gx, cols), wrap(gy, rows), 50) * (cell - 4);
            double d = (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy);
            if (d < best) best = d, bx = x + 0.5 - cx, by = y + 0.5 - cy;
        }
    double r = std::sqrt(best) / (cell * 0.75);
    double light = -0.6 * bx / cell - 0.8 * by / cell;
    int level = r > 0.85 ? 0 : (light + dither(x, y) * 0.35 > 0.2 ? 3 : (light > -0.25 ? 2 : 1));
    (void)pw;
    return l.at(level);
}

// Glacier: packed blue ice with glints from the top-left and dark fractures.
uint8_t ice(int x, int y, int pw, int ph, int base, double clear_above = 0.55, double glint_above = 0.35) {
    Ramp i = ramp("ice");
    double n = smooth_noise(x, y, 16, pw, ph, 51);
    int level = n > clear_above ? base + 1 : base;
    int streak = wrap(x + y, 48);
    if (streak < 2 && n > glint_above) level = 3;
    if (wrap(x - y, 64) == 0 && n > 0.55) level = base - 1;
    if (noise(wrap(x / 2, pw / 2), wrap(y / 2, ph / 2), 52) > 0.985) return ramp("frost").at(2);  // frozen bubbles
    return i.at(level);
}

// Glacier: dark rock under the ice, rimed with frost where the light catches it.
uint8_t cave_rock(int x, int y, int pw, int ph, int base = 1) {
    Ramp r = ramp("caverock");
    double n = smooth_noise(x, y, 12, pw, ph, 53);
    double m = smooth_noise(x, y, 6, pw, ph, 54);
    int level = n > 0.6 ? base + 1 : (n < 0.3 ? base - 1 : base);
    if (m > 0.72) level += 1;
    if (m > 0.8 && dither(x, y) < 0.5) return ramp("frost").at(0);
    if (noise(x, y, 55) > 0.97) return ramp("ice").at(1);
    return r.at(level);
}

// Canyon at dusk: mesa rock in the shadow of the sunset, split into upright columns
// (each its own shade, lit on its west side, cracked across here and there), warmer
// near the rim where the last light reaches. Where a piece ends the rock turns away in
// a shadowed face, so a chasm shows its edges.
uint8_t mesa_rock(int x, int y, int pw, int ph, bool rim_lit) {
    Ramp m = ramp("mesa"), d = ramp("dusk");
    if (x >= pw - 3) return d.at(x == pw - 1 ? 0 : 1);
    const int columns = pw >= 32 ? pw / 20 : 1;
    // Column c spans [edge(c), edge(c + 1)); the edges jitter but the pattern tiles.
    auto edge = [&](int c) {
        return c * pw / columns + static_cast<int>((noise(wrap(c, columns), 0, 121) - 0.5) * 12);
    };
    int c = x * columns / pw;
    while (c > 0 && x < edge(c)) --c;
    while (x >= edge(c + 1)) ++c;
    const int left = edge(c), right = edge(c + 1), col = wrap(c, columns);
    const double shade = noise(col, 1, 122);
    int level = shade > 0.7 ? 1 : 0;
    if (rim_lit && y < 22) level += y < 12 ? 2 : 1;
    if (x == left) level = 2;
    if (x == right - 1) return d.at(1);
    // Cracks run part of the way across a column, sloping, at heights of its own.
    const int crack = 5 + static_cast<int>(noise(col, 2, 123) * 18) + (x - left) / 4;
    const int reach = left + 3 + static_cast<int>(noise(col, wrap(y - crack, ph) / 24, 125) * (right - left));
    if (wrap(y - crack, 24) == 0 && x > left && x < reach) return d.at(1);
    if (wrap(y - crack, 24) == 1 && x > left && x < reach) return m.at(level + 1);
    // Weathered hollows.
    if (smooth_noise(x, y, 6, pw, ph, 126) + dither(x, y) * 0.2 > 0.78) level -= 1;
    if (noise(x, y, 124) > 0.95) level -= 1;
    if (level < 0) return d.at(2);
    return m.at(level);
}

// Fortress summit: the crown of the fortress, dressed granite in big courses bound by
// bronze bands, where the steel of the walls below gives way to stone.
uint8_t summit_stone(int x, int y, int pw, int ph) {
    (void)pw;
    (void)ph;
    if (wrap(y, 48) == 16 || wrap(y, 48) == 17) return ramp("gold").at(wrap(y, 48) == 16 ? 2 : 0);
    if (wrap(y, 48) == 18) return ink();
    uint8_t c = brick(ramp("stone"), x, y, 32, 16, 131, 1);
    if (noise(x, y, 132) > 0.975) return ramp("stone").at(0);
    return c;
}

// Castle at daybreak: pale masonry in the cool early light (floors and fill) and the dark
// stone of its walls.
uint8_t moon_stone(int x, int y) {
    uint8_t c = brick(ramp("moon"), x, y, 24, 12, 61, 2);
    if (noise(x, y, 62) > 0.985) return ramp("violet").at(2);
    return c;
}

uint8_t dark_stone(int x, int y, int base = 2) {
    uint8_t c = brick(ramp("castle"), x, y, 24, 12, 63, base);
    if (noise(x, y, 64) > 0.98) return ramp("violet").at(1);
    return c;
}

// A lit or dark arched window, w x h with its top-left at (wx, wy); CLEAR outside it.
uint8_t window_pixel(int x, int y, int wx, int wy, int w, int h, bool lit) {
    int dx = x - wx, dy = y - wy;
    if (dx < 0 || dy < 0 || dx >= w || dy >= h) return CLEAR;
    double cx = (w - 1) / 2.0;
    double arch = w / 2.0;
    if (dy < arch && (dx - cx) * (dx - cx) + (dy - arch) * (dy - arch) > arch * arch) return CLEAR;
    bool rim = dx == 0 || dx == w - 1 || dy == h - 1 ||
               (dy < arch && (dx - cx) * (dx - cx) + (dy - arch) * (dy - arch) > (arch - 1.2) * (arch - 1.2));
    if (rim) return ink();
    if (!lit) return dx == w / 2 || dy == h / 2 + 2 || dy >= 3 ? ramp("castle").at(0) : ramp("violet").at(1);
    // The timer's digits are the lamplight's own hue, so a lit pane is held in dark stone:
    // a deep reveal inside the rim and dark leading across it, with the brightest glow
    // only up in the arch. Wherever the digits fall on it they cross dark lines.
    const bool reveal =
        w >= 10 && (dx == 1 || dx == w - 2 || dy == h - 2 ||
                    (dy < arch && (dx - cx) * (dx - cx) + (dy - arch) * (dy - arch) > (arch - 2.2) * (arch - 2.2)));
    if (reveal || dx == w / 2 || dy == h / 2 + 2) return ramp("castle").at(0);
    return ramp("fire").at(dy < arch ? 2 : (dy < h - 5 ? 1 : 0));
}

// The body of a piece of kind k in place id at piece pixel (x, y), periodic over pw x ph.
uint8_t body_pixel(int id, Kind k, int x, int y, int pw, int ph) {
    switch (id) {
        case GRASSLAND:
            if (k == PILLAR || k == BLOCK || k == STEP) return brick(ramp("stone"), x, y, 16, 8, 19, 2);
            return earth(x, y, pw, ph);
        case CANYON: return strata(x, y, pw, ph);
        case RUINS:
            // Floors, blocks and steps in the weathered, darker courses: the timer's light
            // digits and the score's dark ones both read over them. The ledges keep the
            // pale stone, which stands out against the sky.
            if (k == PLATFORM) return ashlar(x, y, pw, ph, 24, 8);
            if (k == STEP) return ashlar(x, y, pw, ph, 24, 8, 1);
            if (k == GROUND || k == FILL || k == BLOCK) return ashlar(x, y, pw, ph, 32, 16, 1);
            return ashlar(x, y, pw, ph);
        case FORTRESS: return plates(x, y);
        case DUSK_MESA: return mesa_rock(x, y, pw, ph, k == GROUND || k == STEP);
        case SUMMIT:
            if (k == WALL || k == CEILING) return brick(ramp("stone"), x, y, 24, 12, 133, 0);  // the shadowed keep
            return summit_stone(x, y, pw, ph);
        case FOREST:
            if (k == WALL || k == PILLAR) return bark(x, y, pw, ph, false);
            if (k == PLATFORM || k == GIRDER) return bark(x, y, pw, ph, true);
            if (k == STEP) return brick(ramp("stone"), x, y, 32, 12, 47, 2);
            if (k == CEILING) return canopy(x, y, pw, ph);
            if (k == GROUND && y < 14 && noise(wrap(x, pw), y, 58) > 0.86) {
                // Leaf litter in the top of the soil: brown, ochre and red.
                double t = noise(wrap(x, pw), y, 59);
                return t < 0.4 ? ramp("leather").at(3) : (t < 0.7 ? ramp("gold").at(1) : ramp("scarf").at(1));
            }
            return loam(x, y, pw, ph);
        case GLACIER:
            if (k == CEILING) return cave_rock(x, y, pw, ph, 0);  // the roof, darkest: at the top of the view
            if (k == WALL || k == STEP) return cave_rock(x, y, pw, ph);
            // Fill is the rock the ice lies on: lighter than the walls and the roof, so
            // the score still reads over it, dark beside the ice.
            if (k == FILL) return cave_rock(x, y, pw, ph, 2);
            // The floor's ice is mostly the deeper blue, with few pale patches and glints:
            // the timer's light digits lie over it at the bottom left of the view.
            if (k == GROUND) return ice(x, y, pw, ph, 1, 0.85, 0.55);
            // Blocks are the deeper blue too, the glint across them keeps them clear ice.
            if (k == BLOCK) return ice(x, y, pw, ph, 1);
            return ice(x, y, pw, ph, 2);
        default:
            if (k == GROUND || k == FILL || k == PLATFORM || k == STEP) {
                uint8_t c = moon_stone(x, y);
                if (k == FILL || (k == GROUND && ph == 64)) {
                    // Two windows to a tile, one lit: a castle with people awake in it. The
                    // ramparts under the battlements have them too, lower down.
                    // A wide ground repeats the pair every 128 columns, its second pair dark.
                    int wy = k == FILL ? 14 : 24, wx = wrap(x, 128);
                    uint8_t w = window_pixel(wx, y, 20, wy, 12, 24, k == FILL || wrap(x, 256) < 128);
                    if (w == CLEAR) w = window_pixel(wx, y, 84, wy, 12, 24, k == GROUND && wrap(x, 256) < 128);
                    if (w != CLEAR) return w;
                }
                return c;
            }
            if (k == WALL) {
                uint8_t slit = window_pixel(x, y, 13, 40, 6, 22, true);
                if (slit != CLEAR) return slit;
            }
            // The vaults overhead are the darkest stone: they sit at the top of the view.
            return dark_stone(x, y, k == CEILING ? 1 : 2);
    }
}

// Ramp for the lit and shaded rims of a piece.
Ramp rim_ramp(int id, Kind k) {
    switch (id) {
        case GRASSLAND: return (k == PILLAR || k == BLOCK || k == STEP) ? ramp("stone") : ramp("earth");
        case CANYON: return ramp("sand");
        case RUINS: return ramp("ashlar");
        case FORTRESS: return ramp("metal");
        case DUSK_MESA: return ramp("mesa");
        case SUMMIT: return ramp("stone");
        case FOREST:
            return (k == STEP) ? ramp("stone") : (k == GROUND || k == FILL || k == BLOCK) ? ramp("loam") : ramp("bark");
        case GLACIER: return (k == WALL || k == CEILING || k == STEP || k == FILL) ? ramp("caverock") : ramp("ice");
        default: return (k == GROUND || k == FILL || k == PLATFORM || k == STEP) ? ramp("moon") : ramp("castle");
    }
}

// ---- Top surfaces ----

constexpr int TOP_ROWS = 8;

// For keyed places, the row at which the piece starts at column x (0: solid from the top).
int top_start(int id, Kind k, int x, int pw) {
    switch (id) {
        case FORTRESS: return (wrap(x, 16) == 7 || wrap(x, 16) == 8) ? 0 : 1;  // rail posts
        case FOREST: return 1 + static_cast<int>(smooth_noise(x, 0, 6, pw, 6, 71) * 3);
        case GLACIER: return 1 + static_cast<int>(smooth_noise(x, 0, 8, pw, 8, 72) * 2.5);
        case CASTLE:
            if (k != GROUND) return 0;
            return wrap(x, 16) >= 4 && wrap(x, 16) < 12 ? 0 : 4;  // crenels along the battlements
        default: return 0;
    }
}

uint8_t top_pixel(int id, Kind k, int x, int y, int pw) {
    switch (id) {
        case GRASSLAND: {
            Ramp g = ramp("grass");
            // Blades hang a little into the earth below the surface; a few flowers.
            int depth = 5 + static_cast<int>(noise(wrap(x, pw), 0, 81) * 4);
            if (y > depth) return CLEAR;
            if (y == 1 && noise(wrap(x, pw), 0, 88) > 0.94)
                return noise(wrap(x, pw), 1, 88) > 0.5 ? ramp("white").first : ramp("gold").at(3);
            int level = y == 0 ? 3 : (y < 3 ? 2 : 1);
            if (y > 0 && noise(wrap(x, pw), y, 82) > 0.8) level += 1;
            return g.at(level);
        }
        case CANYON: {
            // The rim catches the last of the sun: a warm gold lip over a shadow line,
            // with dry tufts of grass here and there.
            Ramp sand = ramp("sand");
            if (y == 0) return noise(wrap(x, pw), 0, 83) > 0.85 ? ramp("moss").at(2) : sand.at(3);
            if (y == 1) return noise(wrap(x, pw), 1, 83) > 0.8 ? ramp("moss").at(1) : ramp("gold").at(3);
            if (y == 2) return sand.at(3);
            if (y == 3) return ramp("dusk").at(1);
            return CLEAR;
        }
        case RUINS: {
            int depth = 3 + static_cast<int>(noise(wrap(x, pw), 0, 84) * 4);
            if (y > depth) return CLEAR;
            Ramp g = k == GROUND ? ramp("grass") : ramp("moss");
            return g.at(y == 0 ? 2 : (noise(x, y, 85) > 0.5 ? 1 : 2));
        }
        case FORTRESS: {
            Ramp m = ramp("metal");
            if (y == 1) return m.at(3);
            if (y < 4) return wrap(x, 16) == 7 ? m.at(3) : (wrap(x, 16) == 8 ? m.at(1) : CLEAR);
            if (y < 7) return (wrap(x + y, 8) < 4) ? ramp("gold").at(2) : ink();
            if (y == 7) return m.at(0);
            return CLEAR;
        }
        case FOREST: {
            // Moss and leaf litter with fern fronds; branches keep only a few leaves.
            Ramp l = ramp("leaves");
            int start = top_start(id, k, x, pw);
            int extra = k == PLATFORM ? 1 : 3;
            int depth = start + extra + static_cast<int>(noise(wrap(x, pw), 1, 86) * 3);
            if (y > depth) return CLEAR;
            if (y == start + 1 && noise(wrap(x, pw), 2, 89) > 0.93) return ramp("scarf").at(3);  // a fallen red leaf
            int level = y == start ? 3 : (noise(x, y, 87) > 0.55 ? 2 : 1);
            return l.at(level);
        }
        case GLACIER: {
            // A crust of snow, blue in its hollows.
            Ramp f = ramp("frost");
            int start = top_start(id, k, x, pw);
            if (y > start + 3) return CLEAR;
            if (y == start) return f.at(2);
            if (y == start + 3) return ramp("ice").at(2);
            return f.at(noise(x, y, 73) > 0.7 ? 0 : 1);
        }
        case DUSK_MESA: {
            // The last of the sun along the rim, with the shadow under the lip; at the
            // piece's ends the lip stops in the cliff's outline.
            if (x == 0 || x == pw - 1) return y == 0 ? ramp("fire").at(2) : ink();
            if (y == 0) return ramp("fire").at(2);
            if (y == 1) return noise(wrap(x, pw), 1, 124) > 0.8 ? ramp("fire").at(3) : ramp("gold").at(2);
            if (y == 2) return ramp("mesa").at(3);
            if (y == 3) return ramp("dusk").at(1);
            if (y == 4) return ramp("dusk").at(0);
            return CLEAR;
        }
        case SUMMIT: {
            // Gilded coping over a dark joint: the crown of the walls.
            if (y == 0) return ramp("gold").at(3);
            if (y == 1) return wrap(x, 32) == 0 ? ramp("gold").at(1) : ramp("gold").at(2);
            if (y == 2) return ramp("gold").at(1);
            if (y == 3) return ink();
            if (y == 4) return ramp("stone").at(3);
            return CLEAR;
        }
        default: {
            // Coping stones catching the first light of the day.
            Ramp m = ramp("moon");
            if (k == GROUND && y < 4) return y == 0 ? ramp("cloudwarm").at(1) : (wrap(x, 16) == 4 ? m.at(3) : m.at(2));
            int y0 = k == GROUND ? 4 : 0;
            if (y == y0) return ramp("cloudwarm").at(1);
            if (y == y0 + 1) return wrap(x, 12) == 0 ? m.at(1) : m.at(2);
            if (y == y0 + 2) return ramp("castle").at(0);
            return CLEAR;
        }
    }
}

struct Piece {
    Kind kind;
    bool top = false;    // walkable top surface
    int cell = 0;        // cell width for cell edges (platforms)
    bool box = false;    // bevelled on all four sides (blocks)
    bool sides = false;  // bevelled left and right (walls)
};

// Rounds a column: lit left, dark right, rings every 32 rows.
uint8_t column_pixel(int id, int x, int y, int w) {
    double t = (x + 0.5) / w;
    int level = t < 0.25 ? 3 : (t < 0.6 ? 2 : (t < 0.85 ? 1 : 0));
    switch (id) {
        case RUINS: {
            // Fluted: a groove every fourth column of pixels.
            if (x > 1 && x < w - 2 && wrap(x, 4) == 0) level -= 1;
            if (wrap(y, 64) < 3) level = wrap(y, 64) == 0 ? 0 : 3;
            return ramp("ashlar").at(level);
        }
        case FOREST: return bark(x, y, w, 128, false);
        case GLACIER: {
            if (wrap(x + y / 3, 12) == 0 && level > 1) return ramp("frost").at(2);
            return ramp("ice").at(level);
        }
        case CANYON: {
            uint8_t s = strata(x, y, w, 128);
            return level == 0 ? ramp("dusk").at(1) : (level == 3 && noise(x, y, 91) > 0.5 ? ramp("sand").at(3) : s);
        }
        case CASTLE: {
            if (wrap(y, 32) == 0) return ink();
            if (wrap(y, 32) == 1) return ramp("violet").at(2);
            return ramp("castle").at(level);
        }
        default: {
            Ramp r = rim_ramp(id, PILLAR);
            if (wrap(y, 32) == 0) level = 0;
            if (wrap(y, 32) == 1) level = 3;
            return r.at(level + (noise(x, y, 91) > 0.9 ? -1 : 0));
        }
    }
}

// Bridge boards; the rope or iron band of each place along the top.
uint8_t plank_pixel(int id, int x, int y, int h) {
    int board = wrap(x, 8);
    Ramp wood = id == FORTRESS  ? ramp("metal")
                : id == CASTLE  ? ramp("castle")
                : id == GLACIER ? ramp("caverock")
                                : ramp("wood");
    int level = board == 0 ? 0 : (board == 1 ? 3 : (noise(x / 8, y, 92) > 0.7 ? 1 : 2));
    uint8_t c = wood.at(level);
    if (y == 0) c = wood.at(3);
    if (y >= h - 2) c = wood.at(0);
    if (id == GLACIER && (y < 2 || (board > 1 && noise(x / 2, y, 93) > 0.93))) c = ramp("frost").at(y == 0 ? 2 : 1);
    if (id == CASTLE && (y == 3 || y == 4)) c = ramp("metal").at(y == 3 ? 2 : 0);  // iron band
    const bool roped = id == FOREST || id == CANYON || id == DUSK_MESA;
    if (roped && y == 1) c = ramp("leather").at(board < 4 ? 3 : 2);  // rope
    if (y == 2 && board == 4 && !roped) c = ramp("steel").at(2);     // nails
    return c;
}

// A ceiling's underside, below which keyed places are open and the others in shadow.
void paint_underside(Canvas& c, int id) {
    const int w = c.w, h = c.h;
    const Ramp rim = rim_ramp(id, CEILING);
    const bool key = keyed(id);
    const uint8_t shadow = id == CANYON || id == DUSK_MESA ? ramp("dusk").at(0)
                                                           : (id == RUINS ? ramp("ashlar").at(0) : ramp("earth").at(0));
    for (int x = 0; x < w; ++x) {
        double n = smooth_noise(x, 0, 6, w, 6, 93 + id);
        int line = h - 10 + static_cast<int>(n * 8);
        if (id == CASTLE) {
            // Vaults: a round arch every 32 pixels springing from short piers.
            double dx = (wrap(x, 32) + 0.5 - 16) / 14.0;
            line = std::abs(dx) >= 1 ? h : h - 4 - static_cast<int>(10 * std::sqrt(1 - dx * dx));
        }
        if (id == FOREST) {
            // Leaves hang in tongues; now and then a vine to the bottom edge.
            line = h - 12 + static_cast<int>(n * 7);
            if (wrap(x, 21) == 9 || wrap(x, 21) == 10) line = h;
        }
        if (id == GLACIER) line = h - 14 + static_cast<int>(n * 4);
        line = std::min(line, h);
        for (int y = line; y < h; ++y) c.put(x, y, key ? CLEAR : shadow);
        if (id == FOREST && line == h) {
            for (int y = h - 12; y < h; ++y)
                c.put(x, y, wrap(x, 21) == 9 ? ramp("leaves").at(2) : ramp("leaves").at(0));
        } else if (id == CASTLE) {
            if (line - 1 >= 0 && line < h) c.put(x, line - 1, ramp("moon").at(2));  // the arch's lit rim
            if (line - 2 >= 0 && line < h) c.put(x, line - 2, ramp("moon").at(1));
        } else if (line - 1 >= 0) {
            c.put(x, line - 1, key ? ink() : shadow);
        }
        if (!key && line < h) c.put(x, line, ink());
        c.put(x, 0, rim.at(3));
    }
    if (id == GLACIER) {
        // Icicles: tapering fangs of clear ice under the rock.
        for (int x0 = 2; x0 < w - 2; x0 += 7 + static_cast<int>(noise(x0, 1, 57) * 4)) {
            int top = h - 14 + static_cast<int>(smooth_noise(x0, 0, 6, w, 6, 93 + id) * 4) - 1;
            int length = 5 + static_cast<int>(noise(x0, 2, 57) * (h - top - 5));
            for (int y = top; y < top + length && y < h; ++y) {
                double half = 1.6 * (1.0 - static_cast<double>(y - top) / length);
                for (int x = x0 - 2; x <= x0 + 2; ++x) {
                    if (std::abs(x + 0.5 - (x0 + 0.5)) > half + 0.3) continue;
                    c.put(x, y, x < x0 ? ramp("frost").at(2) : (x == x0 ? ramp("ice").at(3) : ramp("ice").at(2)));
                }
            }
        }
    }
    if (id == RUINS) {
        // A carved meander band along the lintel.
        for (int y = 6; y < 16; ++y)
            for (int x = 0; x < w; ++x) {
                int u = wrap(x, 10), v = y - 6;
                bool groove = v == 0 || v == 9 || (u == 0 && v < 7) || (v == 6 && u < 7) ||
                              (u == 6 && v > 2 && v < 7) || (v == 3 && u > 2 && u < 7);
                c.put(x, y, groove ? ramp("ashlar").at(0) : ramp("ashlar").at(v == 1 || u == 1 ? 3 : 2));
            }
    }
    if (key) c.outline(ink());
}

// Girders: two flanges and a web of triangles (holes open on keyed sheets); in the
// forest a bough with leaves on top and vines trailing below.
void paint_truss(Canvas& c, int id) {
    const int w = c.w, h = c.h;
    if (id == FOREST) {
        for (int x = 0; x < w; ++x) {
            int bottom = h - 3 + static_cast<int>(smooth_noise(x, 0, 8, w, 8, 75) * 3);
            for (int y = bottom; y < h; ++y) c.put(x, y, CLEAR);
            for (int y = 0; y < 3; ++y)
                if (noise(x, y, 76) > 0.35 || y > 0) c.put(x, y, ramp("leaves").at(y == 0 ? 3 : 2));
        }
        c.outline(ink());
        return;
    }
    const Ramp r = id == FORTRESS  ? ramp("metal")
                   : id == GLACIER ? ramp("ice")
                   : id == CASTLE  ? ramp("metal")
                   : id == RUINS   ? ramp("ashlar")
                   : id == SUMMIT  ? ramp("gold")
                                   : ramp("wood");
    // The castle's iron is darker; so is the ice, which would vanish against the sky.
    const int lift = (id == CASTLE || id == GLACIER) ? -1 : 0;
    const uint8_t hole = keyed(id) ? CLEAR : (id == CANYON || id == DUSK_MESA ? ramp("dusk").at(0) : r.at(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool flange = y < 3 || y >= h - 3;
            int k = wrap(x, 16);
            int diag = y - 3;  // 0..9 inside the web
            bool web = k == 0 || std::abs(k - (diag * 16 / 10)) <= 1 || std::abs((16 - k) - diag * 16 / 10) <= 1;
            if (flange || web) {
                int level = flange ? (y == 0 || y == h - 3 ? 3 : (y == 2 || y == h - 1 ? 0 : 2)) : 2;
                c.put(x, y, r.at(level + lift));
                if (!flange && y % 5 == 0 && k == 0) c.put(x, y, r.at(3 + lift));
            } else {
                c.put(x, y, hole);
            }
        }
    if (id == GLACIER) {
        // Rime along the top flange and a few short icicles under the bottom one.
        for (int x = 0; x < w; ++x) {
            c.put(x, 0, ramp("frost").at(2));
            if (wrap(x, 11) == 5) c.put(x, h - 1, ramp("frost").at(1));
        }
    }
}

// The ends of a floor drawn as the edge of a drop: the top rolls over into a lip and a
// face goes down from it, lit on the left end and in shadow on the right, so a pit's
// edge reads as an edge. Where two floor pieces butt, the same lines read as a joint.
bool has_cliff_ends(int id, Kind k) {
    return (k == GROUND || k == FILL) && (id == RUINS || id == FORTRESS || id == GLACIER);
}

void paint_cliff_ends(Canvas& c, int id, Kind k) {
    const Ramp face = id == RUINS ? ramp("ashlar") : (id == FORTRESS ? ramp("metal") : ramp("caverock"));
    for (int side = 0; side < 2; ++side) {
        const int out = side == 0 ? 0 : c.w - 1, in = side == 0 ? 1 : -1;
        int top = 0;
        while (top < c.h && c.at(out, top) == CLEAR) ++top;
        for (int y = top; y < c.h; ++y) {
            c.put(out, y, ink());
            // The face: two columns lit or shaded, with the place's own break in them.
            const bool seam = id == FORTRESS ? wrap(y, 16) == 0 : noise(side, y / 3, 95 + id) > 0.8;
            const int level = side == 0 ? (seam ? 2 : 3) : (seam ? 1 : 0);
            c.put(out + in, y, face.at(level));
            c.put(out + 2 * in, y, face.at(side == 0 ? 2 : level));
            if (dither(out + 3 * in, y) < 0.5) c.put(out + 3 * in, y, face.at(side == 0 ? 2 : 1));
        }
        if (k == GROUND && top < c.h) {
            // The lip: the corner of the top surface is rounded off and catches the light.
            c.put(out, top, key_or_ink(id));
            c.put(out + in, top, ink());
            c.put(out + 2 * in, top, side == 0 ? face.at(3) : c.at(out + 2 * in, top));
        }
    }
}

// Paints one piece into rect r of the sheet.
void paint_piece(Canvas& sheet, const ArtRect& r, int id, const Piece& p) {
    const bool key = keyed(id);
    const Ramp rim = rim_ramp(id, p.kind);
    Canvas c(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            uint8_t colour = body_pixel(id, p.kind, x, y, r.w, r.h);
            if (p.kind == PILLAR) colour = column_pixel(id, x, y, r.w);
            if (p.kind == BRIDGE) colour = plank_pixel(id, x, y, r.h);
            c.put(x, y, colour);
        }
    if (p.kind == BLOCK && id == FOREST) {
        // Log ends: growth rings about the middle, bark round the edge.
        double cx = r.w / 2.0, cy = r.h / 2.0;
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                double d = std::hypot((x + 0.5 - cx) / cx, (y + 0.5 - cy) / cy) * r.w / 2;
                int ring = static_cast<int>(d + noise(x / 3, y / 3, 48) * 0.8);
                uint8_t wood = ramp("wood").at(ring % 3 == 0 ? 1 : ((x + y) < r.w ? 3 : 2));
                c.put(x, y, d > r.w / 2.0 - 3 ? ramp("bark").at(d > r.w / 2.0 - 1.5 ? 1 : 2) : wood);
            }
    }
    if (p.kind == BLOCK && id == GLACIER) {
        // Clear ice: a bright diagonal glint across each block.
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                int s = wrap(x + y, r.w);
                if (s == r.w / 3 || s == r.w / 3 + 1) c.put(x, y, ramp("frost").at(2));
                else if (s == r.w / 3 + 3) c.put(x, y, ramp("frost").at(0));
            }
    }
    if (p.top) {
        for (int x = 0; x < r.w; ++x) {
            int start = key ? top_start(id, p.kind, x, r.w) : 0;
            for (int y = 0; y < start; ++y) c.put(x, y, CLEAR);
            for (int y = start; y < TOP_ROWS + start && y < r.h; ++y) {
                uint8_t t = top_pixel(id, p.kind, x, y, r.w);
                if (t != CLEAR) c.put(x, y, t);
            }
        }
    }
    // Edges: dark lines on bottom/right, light on top/left, as one light from the top-left.
    auto edge = [&](int x, int y, int level) {
        if (c.at(x, y) != CLEAR) c.put(x, y, level < 0 ? ink() : rim.at(level));
    };
    if (p.box && !(p.kind == BLOCK && id == FOREST)) {
        for (int x = 0; x < r.w; ++x) {
            if (!p.top) edge(x, 1, 3);
            edge(x, r.h - 2, 0);
            if (!p.top) edge(x, 0, -1);
            edge(x, r.h - 1, -1);
        }
        for (int y = 0; y < r.h; ++y) {
            if (!p.top || y >= TOP_ROWS) edge(1, y, 3);
            edge(r.w - 2, y, 0);
            edge(0, y, -1);
            edge(r.w - 1, y, -1);
        }
    }
    if (p.box && p.kind == BLOCK && id == FOREST) {
        for (int x = 0; x < r.w; ++x) {
            edge(x, 0, -1);
            edge(x, r.h - 1, -1);
        }
        for (int y = 0; y < r.h; ++y) {
            edge(0, y, -1);
            edge(r.w - 1, y, -1);
        }
    }
    if (p.sides) {
        for (int y = 0; y < r.h; ++y) {
            edge(0, y, -1);
            edge(1, y, 3);
            edge(r.w - 2, y, 0);
            edge(r.w - 1, y, -1);
        }
        if (id == GLACIER && p.kind == WALL) {
            // A glaze of ice down the lit face of the rock.
            for (int y = 0; y < r.h; ++y)
                for (int x = 2; x < 6; ++x)
                    if (x < 3 + smooth_noise(0, y, 8, 8, r.h, 56) * 4) c.put(x, y, ramp("ice").at(x == 2 ? 3 : 2));
        }
    }
    if (p.cell > 0) {
        for (int x = 0; x < r.w; ++x) {
            edge(x, r.h - 1, -1);
            edge(x, r.h - 2, 0);
            if (wrap(x, p.cell) == 0) {
                for (int y = p.top ? 4 : 0; y < r.h; ++y) edge(x, y, -1);
            }
            if (wrap(x, p.cell) == 1) {
                for (int y = p.top ? TOP_ROWS : 0; y < r.h - 2; ++y) edge(x, y, 3);
            }
        }
        for (int y = 0; y < r.h; ++y) edge(r.w - 1, y, -1);
    }
    if ((id == SUMMIT || id == CASTLE) && (p.kind == GROUND || p.kind == FILL)) {
        // Masonry ends in dressed quoins, so the brink of a drop shows as an edge.
        for (int y = 0; y < r.h; ++y) {
            edge(0, y, -1);
            edge(1, y, 3);
            edge(r.w - 2, y, 0);
            edge(r.w - 1, y, -1);
        }
    }
    if (has_cliff_ends(id, p.kind)) paint_cliff_ends(c, id, p.kind);
    if (p.kind == CEILING) paint_underside(c, id);
    if (p.kind == GIRDER) paint_truss(c, id);
    if (p.kind == BRIDGE && key) {
        // Gaps between the boards' lower ends show the sky below.
        for (int x = 0; x < r.w; ++x)
            if (wrap(x, 8) == 0)
                for (int y = r.h - 4; y < r.h; ++y) c.put(x, y, CLEAR);
    }
    // The keyed sheets hold the transparent index at the sheet's top-left pixel.
    if (key && r.u == 0 && r.v == 0) c.put(0, 0, CLEAR);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) sheet.put(r.u + x, r.v + y, c.at(x, y) == CLEAR && !key ? ink() : c.at(x, y));
}

// The end of a ground piece at a pit, in the places whose stages drop into one: the top
// reaches the brink and curls over it, the face under it falls away into shadow, so a
// pit's edge reads as a drop and never as a step down onto more ground. The far side
// continues the plain ground texture, so a lip butts seamlessly onto a ground piece.
void paint_lip(Canvas& sheet, const ArtRect& r, int id, bool pit_on_right) {
    Piece ground{GROUND};
    ground.top = true;
    paint_piece(sheet, r, id, ground);
    const Ramp face = id == CANYON ? ramp("dusk") : (id == FOREST ? ramp("loam") : ramp("earth"));
    const uint8_t hollow = id == CANYON ? ramp("dusk").at(0) : ink();
    for (int y = 0; y < r.h; ++y) {
        // How far the face has receded from the brink at this row: the lip overhangs, and
        // the rock or earth beneath is undercut more the deeper it goes.
        const int under =
            y < TOP_ROWS ? 0 : std::min(10, (y - TOP_ROWS) / 5 + static_cast<int>(noise(y / 3, 0, 91 + id) * 2.5));
        for (int e = 0; e < 16; ++e) {
            const int x = pit_on_right ? r.w - 1 - e : e;
            uint8_t c = sheet.at(r.u + x, r.v + y);
            if (c == CLEAR && y < TOP_ROWS) continue;  // open air over a keyed top
            if (e < under) {
                c = hollow;
                // Roots and runners hang out of the dark under the lip.
                if (id != CANYON && wrap(y * 3 + e * 7, 23) == 0 && y < r.h - 6)
                    c = id == FOREST ? ramp("bark").at(1) : ramp("grass").at(0);
            } else if (e == under && y >= TOP_ROWS - 2) {
                c = ink();
            } else if (y >= TOP_ROWS - 2) {
                // The face in shadow, darkest at the brink.
                const int d = e - under;
                const int level = d < 2 ? 0 : (d < 5 ? 1 : (d + dither(x, y) * 3 < 9 ? 1 : -1));
                if (level >= 0) c = face.at(level);
            } else if (e == 0 && y == 0) {
                c = ink();  // the rounded brink
            }
            sheet.put(r.u + x, r.v + y, c);
        }
        // A tuft of the top hangs over the brink.
        if (y >= TOP_ROWS - 2 && y < TOP_ROWS + 4 && noise(y, 1, 93 + id) > 0.45) {
            const int x = pit_on_right ? r.w - 2 : 1;
            const uint8_t tuft =
                id == CANYON ? ramp("sand").at(3) : (id == FOREST ? ramp("leaves").at(2) : ramp("grass").at(2));
            sheet.put(r.u + x, r.v + y, tuft);
        }
    }
}

// Paints one family of pieces: the rectangles named with suffix ("" or "/2") in look.
void paint_family(SheetCanvas& s, int look, const std::string& suffix) {
    Piece ground{GROUND};
    ground.top = true;
    Piece fill{FILL};
    Piece wall{WALL};
    wall.sides = true;
    Piece pillar{PILLAR};
    pillar.sides = true;
    Piece platform16{PLATFORM};
    platform16.top = true;
    platform16.cell = 16;
    Piece platform24 = platform16;
    platform24.cell = 24;
    Piece block{BLOCK};
    block.box = true;
    Piece bridge{BRIDGE};
    Piece ceiling{CEILING};
    Piece girder{GIRDER};
    Piece step{STEP};
    step.top = true;
    step.box = true;

    paint_piece(s.canvas, s.rect(std::string("ground") + suffix), look, ground);
    paint_piece(s.canvas, s.rect(std::string("fill") + suffix), look, fill);
    paint_piece(s.canvas, s.rect(std::string("wall") + suffix), look, wall);
    paint_piece(s.canvas, s.rect(std::string("pillar") + suffix), look, pillar);
    paint_piece(s.canvas, s.rect(std::string("platform") + suffix), look, platform16);
    paint_piece(s.canvas, s.rect(std::string("platform_long") + suffix), look, platform16);
    paint_piece(s.canvas, s.rect(std::string("block16") + suffix), look, block);
    paint_piece(s.canvas, s.rect(std::string("platform24") + suffix), look, platform24);
    paint_piece(s.canvas, s.rect(std::string("block24") + suffix), look, block);
    paint_piece(s.canvas, s.rect(std::string("block48") + suffix), look, block);
    paint_piece(s.canvas, s.rect(std::string("block32") + suffix), look, block);
    paint_piece(s.canvas, s.rect(std::string("bridge") + suffix), look, bridge);
    paint_piece(s.canvas, s.rect(std::string("ceiling") + suffix), look, ceiling);
    paint_piece(s.canvas, s.rect(std::string("girder") + suffix), look, girder);
    paint_piece(s.canvas, s.rect(std::string("step") + suffix), look, step);
    paint_piece(s.canvas, s.rect(std::string("slab") + suffix), look, step);
    const ArtRect& wide = s.rect(std::string("ground_wide") + suffix);
    if (suffix.empty() && (look == GRASSLAND || look == CANYON || look == FOREST)) {
        // These places keep the wide ground for the two ends of ground at a pit: the
        // brink on the right, then the brink on the left.
        paint_lip(s.canvas, ArtRect{"lip_right", wide.u, wide.v, wide.w / 2, wide.h}, look, true);
        paint_lip(s.canvas, ArtRect{"lip_left", wide.u + wide.w / 2, wide.v, wide.w / 2, wide.h}, look, false);
    } else {
        paint_piece(s.canvas, wide, look, ground);
    }
}

}  // namespace

void paint_objects(SheetCanvas& s, int look) {
    paint_family(s, look, "");
    if (s.sheet.find("ground/2")) paint_family(s, second_look(look), "/2");
}

}  // namespace vorlank::art
