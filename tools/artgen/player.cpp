// The hero: a small winged sword-fighter, drawn facing left (the game mirrors it to face
// right). Every pose is one set of joint positions over the same body parts, so the
// frames stay consistent: the body box is 16 x 24 at the centre of each frame.
#include <cmath>

#include "painters.h"

namespace vorlank::art {

namespace {

struct Arc {
    double r = 0;           // outer radius about the body centre
    double a0 = 0, a1 = 0;  // angular extent in degrees
    double width = 0;       // thickness at the middle of the arc
};

struct Pose {
    double lean = 0;                             // x shift of the head and chest
    double bob = 0;                              // y shift of the whole body
    double front_foot_x = -2, front_foot_y = 0;  // feet relative to under the hips
    double back_foot_x = 2, back_foot_y = 0;
    double wing = 25;  // wing angle above the horizontal, pointing backward
    double wing_length = 13;
    double sword = 230;              // blade direction in degrees (180 = forward)
    double hand_x = -5, hand_y = 3;  // hand relative to the chest centre
    double blade = 13;
    bool hurt = false;
    bool glow = false;  // the special attack's charged blade
    Arc arc;
    int streaks = 0;  // speed lines above the body (the dive)
};

uint8_t ink() { return ramp("ink").first; }

// The blade's arc: brightest at the cutting edge, tapering toward both ends.
void paint_arc(Canvas& c, double cx, double cy, const Arc& arc) {
    if (arc.width <= 0) return;
    Ramp glow = ramp("magic");
    uint8_t white = ramp("white").first;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            double dx = x + 0.5 - cx, dy = cy - (y + 0.5);
            double r = std::sqrt(dx * dx + dy * dy);
            double a = std::atan2(dy, dx) * 180.0 / PI;
            while (a < arc.a0) a += 360;
            while (a >= arc.a0 + 360) a -= 360;
            if (a > arc.a1) continue;
            double t = (a - arc.a0) / (arc.a1 - arc.a0);
            double width = arc.width * std::sin(t * PI);
            double depth = arc.r - r;  // 0 at the edge, growing inward
            if (depth < 0 || depth > width) continue;
            double f = depth / (width + 0.001);
            uint8_t colour = f < 0.3 ? white : (f < 0.6 ? glow.at(3) : (f < 0.85 ? glow.at(2) : glow.at(1)));
            // The inner fringe breaks up in a dither so the arc reads as motion.
            if (f > 0.7 && dither(x, y) < (f - 0.7) * 3) continue;
            c.put(x, y, colour);
        }
}

// A wing as a fan of four pointed primaries from the shoulder, the uppermost drawn
// last so every feather keeps its own lit rim, with the coverts over their roots.
void paint_wing(Canvas& c, double rx, double ry, double angle, double length, int shade) {
    Ramp feather = ramp("feather");
    for (int i = 3; i >= 0; --i) {
        double a = rad(angle - i * 21);
        double len = length * (1.0 - i * 0.13);
        double dx = std::cos(a), dy = -std::sin(a);
        double nx = -dy, ny = dx;
        double bx = rx + dx * 2, by = ry + dy * 2;
        double tx = rx + dx * len, ty = ry + dy * len;
        Mask m = polygon_mask(c.w, c.h, {{bx + nx * 1.8, by + ny * 1.8}, {tx, ty}, {bx - nx * 1.8, by - ny * 1.8}});
        paint(c, m, feather, 2 + shade + (i == 0 ? 1 : 0));
    }
    Mask coverts =
        ellipse_mask(c.w, c.h, rx + std::cos(rad(angle - 20)) * 3, ry - std::sin(rad(angle - 20)) * 3, 3.4, 3.0);
    paint(c, coverts, feather, 2 + shade);
}

void paint_sword(Canvas& c, double hx, double hy, double angle, double length, bool glow) {
    double dx = std::cos(rad(angle)), dy = -std::sin(rad(angle));
    Ramp steel = ramp("steel");
    Ramp gold = ramp("gold");
    if (glow) {
        Ramp magic = ramp("magic");
        Mask aura = line_mask(c.w, c.h, hx + dx * 3, hy + dy * 3, hx + dx * (length + 2), hy + dy * (length + 2), 5);
        paint(c, aura, magic, 2);
    }
    // Grip behind the hand, guard across the blade, then the blade with a lit edge.
    draw_line(c, hx - dx * 2, hy - dy * 2, hx, hy, 1.6, ramp("leather").at(1));
    draw_line(c, hx + dx * 1 - dy * 2.5, hy + dy * 1 + dx * 2.5, hx + dx * 1 + dy * 2.5, hy + dy * 1 - dx * 2.5, 1.5,
              gold.at(2));
    Mask blade = line_mask(c.w, c.h, hx + dx * 2, hy + dy * 2, hx + dx * length, hy + dy * length, 2.2);
    paint(c, blade, steel, 2);
    c.put(static_cast<int>(hx + dx * length), static_cast<int>(hy + dy * length), steel.top());
}

// Draws the hero with the body box's top-left at (ox, oy) of the frame.
void paint_hero(Canvas& c, double ox, double oy, const Pose& p) {
    Ramp skin = ramp("skin"), hair = ramp("hair"), cloth = ramp("cloth"), scarf = ramp("scarf");
    Ramp leather = ramp("leather");
    double cx = ox + 8 + p.lean * 0.5, cy = oy + 12 + p.bob;  // body centre
    double head_x = ox + 7.5 + p.lean, head_y = oy + 5.6 + p.bob;
    double hip_y = cy + 5;

    // Far wing first, a step darker, then the near wing over it; both behind the body.
    paint_wing(c, cx + 3, cy - 3, p.wing + 14, p.wing_length, -1);
    paint_wing(c, cx + 2, cy - 2, p.wing, p.wing_length + 2, 0);

    // Legs: boots at the feet.
    double feet_y = oy + 22.5;
    double legs[2][2] = {{cx - 1.5 + p.back_foot_x, feet_y + p.back_foot_y},
                         {cx - 2.5 + p.front_foot_x, feet_y + p.front_foot_y}};
    for (int i = 0; i < 2; ++i) {
        double hx = cx + (i == 0 ? 1.5 : -1.5);
        draw_line(c, hx, hip_y, legs[i][0], legs[i][1] - 1.5, 2.4, cloth.at(i == 0 ? 0 : 1));
        draw_line(c, legs[i][0] - 1, legs[i][1] - 0.8, legs[i][0] + 0.8, legs[i][1] - 0.8, 2.2,
                  leather.at(i == 0 ? 0 : 1));
    }

    // Tunic: a short flared body.
    std::vector<std::pair<double, double>> tunic = {{cx - 3.5 + p.lean * 0.5, cy - 3},
                                                    {cx + 3.5 + p.lean * 0.5, cy - 3},
                                                    {cx + 4.5, hip_y + 1.5},
                                                    {cx - 4.5, hip_y + 1.5}};
    Mask body = polygon_mask(c.w, c.h, tunic);
    paint_round(c, body, cloth, cx - 0.5, cy + 1, 5, 6, 0.15);
    // Belt.
    draw_line(c, cx - 4, hip_y - 0.5, cx + 4, hip_y - 0.5, 1.2, leather.at(2));

    // Head: face toward the left, hair sweeping back to the right.
    Mask head = ellipse_mask(c.w, c.h, head_x, head_y, 4.4, 4.2);
    paint_round(c, head, skin, head_x, head_y, 4.4, 4.2, 0.25);
    Mask hair_mask = mask_union(
        ellipse_mask(c.w, c.h, head_x + 1.4, head_y - 1.6, 4.5, 3.2),
        polygon_mask(c.w, c.h, {{head_x + 1, head_y - 3}, {head_x + 7.5, head_y - 1}, {head_x + 4, head_y + 3.5}}));
    hair_mask = mask_minus(hair_mask, ellipse_mask(c.w, c.h, head_x - 2.2, head_y + 1.2, 2.9, 2.9));
    paint_round(c, hair_mask, hair, head_x, head_y - 2, 5, 4, 0.2);
    int ex = static_cast<int>(head_x - 2.5), ey = static_cast<int>(head_y + 0.5);
    if (p.hurt) {
        c.put(ex, ey - 1, ink());
        c.put(ex + 1, ey, ink());
        c.put(ex - 1, ey + 1, ink());
    } else {
        c.put(ex, ey, ink());
        c.put(ex, ey - 1, ink());
    }

    // Scarf at the neck, its tail streaming back.
    double nx = head_x + 0.5, ny = head_y + 4.5;
    draw_line(c, nx - 3, ny, nx + 3, ny, 2.2, scarf.at(2));
    draw_line(c, nx + 2, ny, nx + 6.5 - p.bob * 0.3, ny + 2.5 + p.bob * 0.5, 1.8, scarf.at(1));

    // Sword arm: shoulder to hand, then the sword.
    double sx = cx - 1 + p.lean * 0.5, sy = cy - 2;
    double hx = cx + p.hand_x, hy = cy + p.hand_y;
    draw_line(c, sx, sy, hx, hy, 2.0, skin.at(1));
    paint_sword(c, hx, hy, p.sword, p.blade, p.glow);
    c.put(static_cast<int>(hx), static_cast<int>(hy), skin.at(2));
}

Canvas hero_frame(int w, int h, const Pose& p) {
    Canvas c(w, h);
    double ox = w / 2 - 8, oy = h / 2 - 12;
    paint_hero(c, ox, oy, p);
    ink_outline(c);
    // Rushing air above a dive: light streaks of staggered lengths, not outlined.
    for (int i = 0; i < p.streaks; ++i) {
        double x = ox + 1 + i * 5;
        double top = oy - 12 + (i % 2) * 5 - (i == 1 ? 3 : 0);
        draw_line(c, x, top, x, oy + 1 - (i % 2) * 2, 1, ramp("magic").at(3 - i % 2));
    }
    // The arc is light and motion, drawn over the outline so it never reads as solid.
    paint_arc(c, w / 2.0, h / 2.0, p.arc);
    return c;
}

}  // namespace

void paint_player(SheetCanvas& s) {
    auto frame = [&](const std::string& name, const Pose& p) {
        const ArtRect& r = s.rect(name);
        s.place(name, hero_frame(r.w, r.h, p));
    };
    Pose stand;
    frame("stand", stand);

    Pose walk1 = stand;
    walk1.front_foot_x = -5, walk1.back_foot_x = 4, walk1.back_foot_y = -1, walk1.bob = -0.5;
    walk1.hand_x = -4, walk1.sword = 225, walk1.wing = 30;
    frame("walk1", walk1);
    Pose walk2 = stand;
    walk2.front_foot_x = 2, walk2.front_foot_y = -1.5, walk2.back_foot_x = -2;
    walk2.hand_x = -5.5, walk2.sword = 235, walk2.wing = 22;
    frame("walk2", walk2);

    Pose rise = stand;
    rise.front_foot_x = 0, rise.front_foot_y = -3, rise.back_foot_x = 4, rise.back_foot_y = -2;
    rise.wing = -25, rise.wing_length = 12, rise.sword = 210, rise.hand_y = 1;
    frame("rise", rise);
    Pose fall = stand;
    fall.front_foot_x = -3, fall.back_foot_x = 3, fall.wing = 55, fall.wing_length = 14, fall.sword = 245;
    fall.hand_x = -6, fall.hand_y = 1;
    frame("fall", fall);

    Pose glide = fall;
    glide.wing = 8, glide.wing_length = 16, glide.front_foot_y = -1, glide.back_foot_x = 5, glide.back_foot_y = -2;
    frame("flap_hold", glide);
    Pose flap = rise;
    flap.wing = -45, flap.wing_length = 14;
    frame("flap", flap);

    Pose hurt = stand;
    hurt.hurt = true, hurt.lean = 2.5, hurt.bob = -1, hurt.front_foot_x = -4, hurt.front_foot_y = -2;
    hurt.back_foot_x = 4, hurt.wing = 60, hurt.sword = 120, hurt.hand_x = -3, hurt.hand_y = -5;
    frame("hurt", hurt);

    // Ground slash: wind-up overhead, the swing, the strike in front, the follow-through.
    Pose slash = stand;
    slash.front_foot_x = -5, slash.back_foot_x = 4;
    Pose s0 = slash;
    s0.lean = 1.5, s0.sword = 75, s0.hand_x = 1, s0.hand_y = -6, s0.blade = 14;
    frame("slash0", s0);
    Pose s1 = slash;
    s1.lean = -0.5, s1.sword = 140, s1.hand_x = -4, s1.hand_y = -5, s1.blade = 15;
    s1.arc = {22, 80, 150, 4};
    frame("slash1", s1);
    Pose s2 = slash;
    s2.lean = -2, s2.sword = 200, s2.hand_x = -7, s2.hand_y = 0, s2.blade = 16, s2.front_foot_x = -7;
    s2.arc = {23, 95, 240, 9};
    frame("slash2", s2);
    Pose s3 = slash;
    s3.lean = -2, s3.sword = 235, s3.hand_x = -6, s3.hand_y = 3, s3.blade = 15, s3.front_foot_x = -7;
    s3.arc = {22, 170, 250, 4};
    frame("slash3", s3);

    // Air slash: a wind-up behind, then a turning cut that ends all round the body.
    Pose air = rise;
    air.wing = 40;
    Pose a0 = air;
    a0.sword = 20, a0.hand_x = 4, a0.hand_y = -3;
    frame("air_slash0", a0);
    Pose a1 = air;
    a1.sword = 110, a1.hand_x = -2, a1.hand_y = -6, a1.arc = {21, 20, 160, 6};
    frame("air_slash1", a1);
    Pose a2 = air;
    a2.sword = 230, a2.hand_x = -6, a2.hand_y = 3, a2.wing = 55, a2.arc = {22, 20, 330, 8};
    frame("air_slash2", a2);

    // Dive: blade straight down, wings swept up, rushing air above.
    Pose dive = stand;
    dive.wing = 70, dive.wing_length = 14, dive.sword = 270, dive.hand_x = -2, dive.hand_y = 5;
    dive.blade = 15, dive.front_foot_y = -3, dive.back_foot_x = 3, dive.back_foot_y = -4, dive.streaks = 4;
    frame("dive", dive);

    // Special: the charged thrust straight ahead.
    Pose special = stand;
    special.lean = -2, special.front_foot_x = -6, special.back_foot_x = 5, special.wing = 10;
    special.wing_length = 15, special.sword = 180, special.hand_x = -8, special.hand_y = 0;
    special.blade = 20, special.glow = true;
    frame("special", special);
}

}  // namespace vorlank::art
