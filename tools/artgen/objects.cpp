// The seven stage-object sheets: one layout of named pieces, seven looks. Each look is
// a body texture, a walkable top surface and an edge treatment; every texture is
// periodic over its piece so grounds tile sideways and fills tile both ways.
// Sheets 0..2 are drawn without colour key, so there every piece is fully opaque;
// the keyed looks 3..6 cut gaps, crenels and jagged edges out of their pieces.
#include <cmath>

#include "painters.h"

namespace vorlank::art {

namespace {

enum LookId { GRASSLAND, CANYON, RUINS, FORTRESS, FOREST, ICE_CAVE, NIGHT_CASTLE };

struct Look {
    Ramp body, top, accent;
    bool keyed;
};

Look look_of(int id) {
    switch (id) {
        case GRASSLAND: return {ramp("earth"), ramp("grass"), ramp("stone"), false};
        case CANYON: return {ramp("rock"), ramp("rock"), ramp("earth"), false};
        case RUINS: return {ramp("stone"), ramp("moss"), ramp("stone"), false};
        case FORTRESS: return {ramp("metal"), ramp("metal"), ramp("gold"), true};
        case FOREST: return {ramp("wood"), ramp("leaves"), ramp("wood"), true};
        case ICE_CAVE: return {ramp("ice"), ramp("cloud"), ramp("ice"), true};
        default: return {ramp("castle"), ramp("castle"), ramp("violet"), true};
    }
}

int wrap(int v, int period) { return ((v % period) + period) % period; }

// Running-bond bricks: mortar lines dark, each brick lit on its top-left.
uint8_t brick(const Ramp& r, int x, int y, int bw, int bh, int seed) {
    int row = y / bh;
    int bx = wrap(x + (row % 2) * (bw / 2), bw), by = wrap(y, bh);
    if (bx == 0 || by == 0) return r.at(0);
    int id = (x + (row % 2) * (bw / 2)) / bw;
    int level = 1 + (noise(id, row, seed) > 0.6 ? 1 : 0);
    if (by == 1 || bx == 1) level += 1;
    if (by == bh - 1 || bx == bw - 1) level -= 1;
    if (noise(x, y, seed + 7) > 0.93) level -= 1;
    return r.at(level);
}

// The body texture of a look at piece pixel (x, y), periodic over pw x ph.
uint8_t body_pixel(int id, const Look& l, int x, int y, int pw, int ph) {
    switch (id) {
        case GRASSLAND: {
            double n = smooth_noise(x, y, 8, pw, ph, 11);
            int level = n + dither(x, y) * 0.5 > 0.75 ? 2 : 1;
            double pebble = noise(wrap(x / 3, pw / 3 + 1), wrap(y / 3, ph / 3 + 1), 5);
            if (pebble > 0.975) return l.accent.at((x % 3 == 0 || y % 3 == 0) ? 3 : 2);
            if (noise(x, y, 3) > 0.96) return l.body.at(0);
            return l.body.at(level);
        }
        case CANYON: {
            double n = smooth_noise(x, y, 16, pw, ph, 21);
            // Sandstone strata that wander a little, with cracks picked out in shadow.
            int band = wrap(y + static_cast<int>(n * 8), 16);
            int level = band < 7 ? 2 : 1;
            if (band == 0) level = 3;
            if (band == 15 && noise(x / 6, y / 16, 22) > 0.3) level = 0;
            if (noise(x, y, 4) > 0.96) level -= 1;
            return l.body.at(level);
        }
        case RUINS: {
            uint8_t c = brick(l.body, x, y, 16, 8, 31);
            if (smooth_noise(x, y, 8, pw, ph, 32) > 0.72 && dither(x, y) < 0.6) return ramp("moss").at(1);
            return c;
        }
        case FORTRESS: {
            int px = wrap(x, 16), py = wrap(y, 16);
            if (px == 0 || py == 0) return l.body.at(0);
            if ((px == 3 || px == 13) && (py == 3 || py == 13)) return l.body.at(3);
            int level = 2;
            if (px == 1 || py == 1) level = 3;
            if (px == 15 || py == 15) level = 1;
            if (((x + y) / 4) % 8 == 0 && level == 2) level = 3;
            return l.body.at(level);
        }
        case FOREST: {
            int plank = wrap(y, 8);
            if (plank == 0) return l.body.at(0);
            double grain = smooth_noise(x * 0.25, y, 4, pw / 4 > 0 ? pw / 4 : 1, ph, 41 + y / 8);
            int level = plank == 1 ? 3 : (grain > 0.6 ? 2 : 1);
            if (noise(wrap(x / 2, pw), y / 8, 42) > 0.97 && plank > 2 && plank < 7) level = 0;
            return l.body.at(level);
        }
        case ICE_CAVE: {
            double n = smooth_noise(x, y, 16, pw, ph, 51);
            int level = n > 0.55 ? 2 : 1;
            // Glints run diagonally from the top-left light; a few dark fractures cross them.
            int streak = wrap(x + y, 48);
            if (streak < 2 && n > 0.35) level = 3;
            if (wrap(x - y, 64) == 0 && n > 0.55) level = 0;
            return l.body.at(level);
        }
        default: {
            uint8_t c = brick(l.body, x, y, 24, 12, 61);
            if (noise(x, y, 62) > 0.985) return ramp("violet").at(2);
            return c;
        }
    }
}

// Top surface: how many rows from the top it covers at column x, and its pixel.
constexpr int TOP_ROWS = 8;

// For keyed looks, the row at which the piece starts at column x (0: solid from the top).
int top_start(int id, int x, int pw) {
    switch (id) {
        case FORTRESS: return (wrap(x, 16) == 7 || wrap(x, 16) == 8) ? 0 : 1;  // rail posts
        case FOREST: return 1 + static_cast<int>(smooth_noise(x, 0, 6, pw, 6, 71) * 3);
        case ICE_CAVE: return 1 + static_cast<int>(smooth_noise(x, 0, 8, pw, 8, 72) * 2.5);
        case NIGHT_CASTLE: return wrap(x, 16) >= 4 && wrap(x, 16) < 12 ? 0 : 4;  // crenels
        default: return 0;
    }
}

uint8_t top_pixel(int id, const Look& l, int x, int y, int pw) {
    switch (id) {
        case GRASSLAND: {
            // Blades hang a little into the earth below the surface.
            int depth = 5 + static_cast<int>(noise(wrap(x, pw), 0, 81) * 4);
            if (y > depth) return CLEAR;
            int level = y == 0 ? 3 : (y < 3 ? 2 : 1);
            if (y > 0 && noise(wrap(x, pw), y, 82) > 0.8) level += 1;
            return l.top.at(level);
        }
        case CANYON: {
            if (y > 3) return CLEAR;
            return l.top.at(y == 0 ? 3 : (noise(x, y, 83) > 0.5 ? 3 : 2));
        }
        case RUINS: {
            int depth = 3 + static_cast<int>(noise(wrap(x, pw), 0, 84) * 4);
            if (y > depth) return CLEAR;
            return l.top.at(y == 0 ? 2 : (noise(x, y, 85) > 0.5 ? 1 : 2));
        }
        case FORTRESS: {
            if (y == 1) return l.top.at(3);
            if (y < 4) return wrap(x, 16) == 7 ? l.top.at(3) : (wrap(x, 16) == 8 ? l.top.at(1) : CLEAR);
            if (y < 7) return (wrap(x + y, 8) < 4) ? ramp("gold").at(2) : ramp("ink").first;
            if (y == 7) return l.top.at(0);
            return CLEAR;
        }
        case FOREST: {
            int start = top_start(id, x, pw);
            int depth = start + 4 + static_cast<int>(noise(wrap(x, pw), 1, 86) * 3);
            if (y > depth) return CLEAR;
            int level = y == start ? 3 : (noise(x, y, 87) > 0.55 ? 2 : 1);
            return l.top.at(level);
        }
        case ICE_CAVE: {
            int start = top_start(id, x, pw);
            if (y > start + 3) return CLEAR;
            return l.top.at(y == start ? 2 : (y == start + 3 ? 0 : 1));
        }
        default: {
            if (y < 4) return wrap(x, 16) == 4 || y == 0 ? l.top.at(3) : l.top.at(2);
            if (y == 4 || y == 5) return l.top.at(y == 4 ? 3 : 2);
            if (y == 6) return l.top.at(0);
            return CLEAR;
        }
    }
}

struct Piece {
    bool top = false;      // walkable top surface
    int cell = 0;          // cell width for cell edges (platforms)
    bool box = false;      // bevelled on all four sides (blocks)
    bool sides = false;    // bevelled left and right (walls)
    bool column = false;   // round column shading
    bool rough = false;    // jagged underside (ceilings)
    bool truss = false;    // girder with truss holes
    bool planks = false;   // bridge boards
};

// Paints one piece into rect r of the sheet.
void paint_piece(Canvas& sheet, const ArtRect& r, int id, const Piece& p) {
    const Look l = look_of(id);
    const uint8_t ink = ramp("ink").first;
    Canvas c(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            uint8_t colour = body_pixel(id, l, x, y, r.w, r.h);
            if (p.column) {
                // Shade across the column: lit left, dark right, rings every 32 rows.
                double t = (x + 0.5) / r.w;
                int level = t < 0.25 ? 3 : (t < 0.6 ? 2 : (t < 0.85 ? 1 : 0));
                if (wrap(y, 32) == 0) level = 0;
                if (wrap(y, 32) == 1) level = 3;
                colour = l.body.at(level + (noise(x, y, 91) > 0.9 ? -1 : 0));
                if (id == FOREST) colour = ramp("wood").at(level);
            }
            if (p.planks) {
                int board = wrap(x, 8);
                int level = board == 0 ? 0 : (board == 1 ? 3 : (noise(x / 8, y, 92) > 0.7 ? 1 : 2));
                Ramp wood = (id == FORTRESS || id == ICE_CAVE) ? l.body : ramp("wood");
                colour = wood.at(level);
                if (y == 0) colour = wood.at(3);
                if (y >= r.h - 2) colour = wood.at(0);
                if (y == 2 && board == 4) colour = ramp("steel").at(2);  // nails
            }
            c.put(x, y, colour);
        }
    if (p.top) {
        for (int x = 0; x < r.w; ++x) {
            int start = l.keyed ? top_start(id, x, r.w) : 0;
            for (int y = 0; y < start; ++y) c.put(x, y, CLEAR);
            for (int y = start; y < TOP_ROWS + start && y < r.h; ++y) {
                uint8_t t = top_pixel(id, l, x, y, r.w);
                if (t != CLEAR) c.put(x, y, t);
            }
        }
    }
    // Edges: dark lines on bottom/right, light on top/left, as one light from the top-left.
    auto edge = [&](int x, int y, int level) {
        if (c.at(x, y) != CLEAR) c.put(x, y, level < 0 ? ink : l.body.at(level));
    };
    if (p.box) {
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
    if (p.sides) {
        for (int y = 0; y < r.h; ++y) {
            edge(0, y, -1);
            edge(1, y, 3);
            edge(r.w - 2, y, 0);
            edge(r.w - 1, y, -1);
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
    if (p.rough) {
        // A jagged underside: below the line the keyed looks are open, the others in shadow.
        for (int x = 0; x < r.w; ++x) {
            double n = smooth_noise(x, 0, 6, r.w, 6, 93 + id);
            int fang = (id == ICE_CAVE && wrap(x, 12) < 6) ? (6 - std::abs(wrap(x, 12) - 3) * 2) : 0;
            int line = r.h - 10 + static_cast<int>(n * 8) + fang;
            line = std::min(line, r.h - 1);
            for (int y = line; y < r.h; ++y) c.put(x, y, l.keyed ? CLEAR : l.body.at(0));
            if (line - 1 >= 0 && line - 1 < r.h) c.put(x, line - 1, l.keyed ? ink : l.body.at(0));
            if (!l.keyed && line < r.h) c.put(x, line, ink);
            c.put(x, 0, l.body.at(3));
        }
    }
    if (p.truss) {
        // Two flanges and a web of triangles; the holes open on keyed sheets.
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x) {
                bool flange = y < 3 || y >= r.h - 3;
                int k = wrap(x, 16);
                int diag = y - 3;  // 0..9 inside the web
                bool web = k == 0 || std::abs(k - (diag * 16 / 10)) <= 1 || std::abs((16 - k) - diag * 16 / 10) <= 1;
                if (flange || web) {
                    int level = flange ? (y == 0 || y == r.h - 3 ? 3 : (y == 2 || y == r.h - 1 ? 0 : 2)) : 2;
                    c.put(x, y, l.body.at(level));
                    if (!flange && y % 5 == 0 && k == 0) c.put(x, y, l.body.at(3));
                } else {
                    c.put(x, y, l.keyed ? CLEAR : l.body.at(0));
                }
            }
    }
    if (p.planks && l.keyed) {
        // Gaps between the boards' lower ends show the sky below.
        for (int x = 0; x < r.w; ++x)
            if (wrap(x, 8) == 0)
                for (int y = r.h - 4; y < r.h; ++y) c.put(x, y, CLEAR);
    }
    // The keyed sheets hold the transparent index at the sheet's top-left pixel.
    if (l.keyed && r.u == 0 && r.v == 0) c.put(0, 0, CLEAR);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) sheet.put(r.u + x, r.v + y, c.at(x, y) == CLEAR && !l.keyed ? ink : c.at(x, y));
}

}  // namespace

void paint_objects(SheetCanvas& s, int look) {
    Piece ground;
    ground.top = true;
    Piece fill;
    Piece wall;
    wall.sides = true;
    Piece pillar;
    pillar.column = true;
    pillar.sides = true;
    Piece platform16;
    platform16.top = true;
    platform16.cell = 16;
    Piece platform24 = platform16;
    platform24.cell = 24;
    Piece block;
    block.box = true;
    Piece bridge;
    bridge.planks = true;
    Piece ceiling;
    ceiling.rough = true;
    Piece girder;
    girder.truss = true;
    Piece step;
    step.top = true;
    step.box = true;

    paint_piece(s.canvas, s.rect("ground"), look, ground);
    paint_piece(s.canvas, s.rect("fill"), look, fill);
    paint_piece(s.canvas, s.rect("wall"), look, wall);
    paint_piece(s.canvas, s.rect("pillar"), look, pillar);
    paint_piece(s.canvas, s.rect("platform"), look, platform16);
    paint_piece(s.canvas, s.rect("platform_long"), look, platform16);
    paint_piece(s.canvas, s.rect("block16"), look, block);
    paint_piece(s.canvas, s.rect("platform24"), look, platform24);
    paint_piece(s.canvas, s.rect("block24"), look, block);
    paint_piece(s.canvas, s.rect("block48"), look, block);
    paint_piece(s.canvas, s.rect("block32"), look, block);
    paint_piece(s.canvas, s.rect("bridge"), look, bridge);
    paint_piece(s.canvas, s.rect("ceiling"), look, ceiling);
    paint_piece(s.canvas, s.rect("girder"), look, girder);
    paint_piece(s.canvas, s.rect("step"), look, step);
    paint_piece(s.canvas, s.rect("slab"), look, step);
    paint_piece(s.canvas, s.rect("ground_wide"), look, ground);
}

}  // namespace vorlank::art
