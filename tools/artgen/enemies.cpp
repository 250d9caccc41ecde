// The enemy sheet: ten types with their animation frames, drawn facing left (the game
// mirrors them when they face right). Round bodies shaded by one light from the top-left.
#include <cmath>

#include "painters.h"

namespace vorlank::art {

namespace {

// A white eye looking left with its pupil toward the front.
void eye(Canvas& c, double x, double y, double r) {
    Mask white = ellipse_mask(c.w, c.h, x, y, r, r * 1.1);
    paint(c, white, ramp("cloud"), 2, false);
    // The pupil is set off to the left but stays inside the white: for r = 4 at x = 13 it spans
    // 9.4 to 13.8, and the white 9 to 17.
    Mask pupil = ellipse_mask(c.w, c.h, x - r * 0.35, y + r * 0.1, r * 0.55, r * 0.7);
    paint(c, pupil, ramp("ink"), 0, false);
}

// The mask and the shading use the same ellipse, so the light falls off exactly at the shape's
// edge. Later shapes cover earlier ones, so the order of calls in each sprite decides what lies in
// front.
void body(Canvas& c, double cx, double cy, double rx, double ry, const Ramp& r, double bias = 0.1) {
    paint_round(c, ellipse_mask(c.w, c.h, cx, cy, rx, ry), r, cx, cy, rx, ry, bias);
}

void leg(Canvas& c, double x0, double y0, double x1, double y1, double thick, uint8_t colour) {
    draw_line(c, x0, y0, x1, y1, thick, colour);
}

// Here rx and ry are the point where the wing joins the body, not radii as in body().
void bat_wing(Canvas& c, double rx, double ry, double tip_x, double tip_y, const Ramp& r, int level) {
    double mx = (rx + tip_x) / 2, my = (ry + tip_y) / 2;
    // The lower edge is scalloped by fixed pixel offsets around the midpoint of root and tip. Root
    // (17, 13) and tip (30, 3) give (17, 11), (30, 3), (25.5, 13), (22.5, 11) and (19.6, 17). As y
    // grows downward, the same offsets serve raised and lowered wings.
    std::vector<std::pair<double, double>> pts = {
        {rx, ry - 2}, {tip_x, tip_y}, {mx + 2, my + 5}, {mx - 1, my + 3}, {rx + (tip_x - rx) * 0.2, ry + 4}};
    paint(c, polygon_mask(c.w, c.h, pts), r, level);
}

Canvas walker(int f) {
    Canvas c(24, 24);
    Ramp v = ramp("violet");
    // The sign swaps the stride: frame 0 puts the feet apart at x = 6 and 18, the other frame
    // brings them together at 10 and 14.
    double step = f == 0 ? 2 : -2;
    leg(c, 10, 17, 8 - step, 22, 3, v.at(0));
    leg(c, 15, 17, 16 + step, 22, 3, v.at(1));
    // Painted after the legs, so the body hides their upper ends.
    body(c, 12, 13, 8.5, 7.5, v);
    // Two horns swept back.
    paint(c, polygon_mask(c.w, c.h, {{9, 7}, {12, 1}, {12.5, 7}}), ramp("paper"), 2);
    paint(c, polygon_mask(c.w, c.h, {{14, 7}, {18.5, 2}, {17, 8}}), ramp("paper"), 1);
    eye(c, 8, 12, 2.6);
    draw_line(c, 4.5, 17, 8, 17.5, 1, ramp("ink").first);
    // Comes after the last shape, since anything painted later would miss the outline.
    ink_outline(c);
    return c;
}

Canvas homing_flyer(int f) {
    Canvas c(32, 32);
    Ramp v = ramp("violet"), wing = ramp("crimson");
    // Both wings go in before the body, which then covers their roots. The right one uses a darker
    // step, so it reads as the farther wing.
    if (f == 0) {
        bat_wing(c, 17, 13, 30, 3, wing, 1);
        bat_wing(c, 14, 13, 4, 4, wing, 2);
    } else {
        bat_wing(c, 17, 16, 30, 25, wing, 1);
        bat_wing(c, 14, 16, 3, 24, wing, 2);
    }
    body(c, 16, 16, 8, 8, v);
    eye(c, 13, 15, 4);
    // Little fangs under the eye.
    c.put(11, 22, ramp("white").first);
    c.put(14, 23, ramp("white").first);
    ink_outline(c);
    return c;
}

Canvas gunner(int f) {
    Canvas c(32, 48);
    Ramp armour = ramp("crimson"), steel = ramp("steel"), dark = ramp("stone");
    // Legs and boots.
    leg(c, 13, 34, 12, 45, 4, dark.at(1));
    leg(c, 19, 34, 20, 45, 4, dark.at(0));
    draw_line(c, 9, 45.5, 14, 45.5, 3, dark.at(0));
    draw_line(c, 18, 45.5, 23, 45.5, 3, dark.at(0));
    // Armoured body and a round helmet with a visor slit.
    paint(c, polygon_mask(c.w, c.h, {{9, 19}, {23, 19}, {24, 35}, {8, 35}}), armour, 2);
    body(c, 16, 12, 7.5, 7.5, armour, 0.15);
    draw_line(c, 9, 12, 16, 12, 2, ramp("ink").first);
    // The two glowing pixels must follow the dark slit, or the slit would paint over them.
    c.put(10, 12, ramp("fire").at(3));
    c.put(11, 12, ramp("fire").at(2));
    // The cannon arm: lowered, raised to aim, then firing.
    double barrel_y = f == 0 ? 29 : 24;
    // Barrel, muzzle ring, shoulder and flash all take their height from barrel_y, so the arm
    // moves as one piece. The barrel narrows from 6 pixels at the body to 5 at the muzzle.
    paint(c, polygon_mask(c.w, c.h, {{4, barrel_y - 2.5}, {18, barrel_y - 3}, {18, barrel_y + 3}, {4, barrel_y + 2.5}}),
          steel, 2);
    paint(c,
          polygon_mask(c.w, c.h, {{2, barrel_y - 3.5}, {5, barrel_y - 3.5}, {5, barrel_y + 3.5}, {2, barrel_y + 3.5}}),
          steel, 1);
    // The round shoulder spans x = 15 to 23 and hides the square end of the barrel at 18.
    body(c, 19, barrel_y, 4, 4, armour);
    if (f == 2) {
        // The tip lies at x = -2, outside the canvas, so the flash is cut off at the left edge.
        Mask flash = polygon_mask(c.w, c.h, {{2, barrel_y - 5}, {-2, barrel_y}, {2, barrel_y + 5}});
        paint(c, flash, ramp("fire"), 4, false);
    }
    ink_outline(c);
    return c;
}

// The three brutes share a frame: a heavy body on two legs; look and pose differ.
Canvas brute(int kind, int f) {
    Canvas c(48, 48);
    // The kinds are 0 for brute_a, 1 for leaping_brute and 2 for brute_b, as paint_enemies passes
    // them.
    Ramp skin = kind == 0 ? ramp("toad") : kind == 1 ? ramp("crimson") : ramp("stone");
    Ramp trim = kind == 2 ? ramp("metal") : ramp("paper");
    double step = f == 0 ? 3 : -3;
    // Only the leaper's second frame leaves the walking pose. Its body rises 4 pixels through cy,
    // and the head, belly and arm roots follow because they are placed relative to cy.
    bool leaping = kind == 1 && f == 1;
    double cy = leaping ? 21 : 25;
    if (leaping) {
        leg(c, 20, 32, 12, 44, 6, skin.at(0));
        leg(c, 28, 32, 34, 45, 6, skin.at(1));
    } else {
        // The feet stand at x = 13 and 34 in frame 0, and at 19 and 28 in the other.
        leg(c, 19, 34, 16 - step, 45, 7, skin.at(0));
        leg(c, 29, 34, 31 + step, 45, 7, skin.at(1));
    }
    body(c, 24, cy, 15, 13, skin);
    // Belly plate (brute A and the leaper) or armour bands (brute B).
    if (kind == 2) {
        draw_line(c, 11, cy - 2, 37, cy - 2, 2.5, trim.at(1));
        draw_line(c, 12, cy + 5, 36, cy + 5, 2.5, trim.at(2));
        // Four bright studs sit on the upper band at x = 14, 20, 26 and 32.
        for (int i = 0; i < 4; ++i) c.put(14 + i * 6, static_cast<int>(cy - 2), trim.top());
    } else {
        // Centred 4 pixels left of the body's middle, because the brute faces left.
        body(c, 20, cy + 4, 7, 6, trim, 0.0);
    }
    // Head with horns and an angry eye; the leaper keeps its head low and forward.
    double hx = leaping ? 11 : 13, hy = cy - 9;
    body(c, hx, hy, 7, 6.5, skin, 0.2);
    paint(c, polygon_mask(c.w, c.h, {{hx + 1, hy - 5}, {hx + 5, hy - 13}, {hx + 5, hy - 4}}), trim, 2);
    eye(c, hx - 2, hy, 2.4);
    draw_line(c, hx - 5, hy - 3, hx, hy - 2, 1.2, ramp("ink").first);
    draw_line(c, hx - 6, hy + 4, hx - 1, hy + 4.5, 1, ramp("ink").first);
    // hx and hy are whole numbers in both poses, so the casts lose nothing.
    c.put(static_cast<int>(hx - 4), static_cast<int>(hy + 5), ramp("white").first);
    // Arms: brute A swings a fist forward, brute B holds a shield, the leaper claws.
    if (kind == 0) {
        // The fist has fixed coordinates, which works because this kind never leaps and its cy
        // stays 25.
        double ax = f == 0 ? 6 : 9, ay = f == 0 ? 30 : 27;
        leg(c, 18, cy + 1, ax, ay, 5, skin.at(1));
        body(c, ax, ay, 4, 4, skin, 0.2);
    } else if (kind == 1) {
        // The claws come before the arm, so the end of the arm covers their roots.
        for (int i = 0; i < 3; ++i) draw_line(c, 7 + i * 2, cy + 5 + i, 3 + i * 2, cy + 9 + i, 1, ramp("white").first);
        leg(c, 17, cy + 2, 8, cy + 5, 4, skin.at(1));
    } else {
        // The shield is drawn last, in front of the body, and shifts 2 pixels between frames.
        double sx = f == 0 ? 8 : 10;
        Mask shield = ellipse_mask(c.w, c.h, sx, 30, 6, 9);
        paint(c, shield, ramp("metal"), 2);
        Mask boss = ellipse_mask(c.w, c.h, sx - 1, 29, 2, 2);
        paint(c, boss, ramp("gold"), 2, false);
    }
    ink_outline(c);
    return c;
}

Canvas shot() {
    Canvas c(16, 16);
    Ramp fire = ramp("fire");
    // The high bias keeps most of the ball in the bright steps. The core below sits up and to the
    // left, where the shading is lightest.
    paint_round(c, ellipse_mask(16, 16, 8, 8, 6.5, 6.5), fire, 8, 8, 6.5, 6.5, 0.35);
    Mask core = ellipse_mask(16, 16, 6.5, 6.5, 2.5, 2.5);
    paint(c, core, fire, 4, false);
    ink_outline(c);
    return c;
}

Canvas hopper(int f) {
    Canvas c(24, 24);
    Ramp t = ramp("toad");
    // The two poses are drawn separately: a wide, low crouch, then a rounder body 5 pixels higher
    // with the legs stretched down. The legs follow the body here, so they lie in front of it.
    if (f == 0) {
        body(c, 12, 16, 9, 6.5, t);
        leg(c, 16, 19, 20, 22, 3, t.at(1));
        leg(c, 7, 20, 4, 22, 2.5, t.at(1));
        // The bump has radius 3.5 and the eye 2.2 around the same centre, which leaves a ring of
        // skin as an eyelid.
        body(c, 8, 10, 3.5, 3.5, t, 0.3);
        eye(c, 8, 10, 2.2);
    } else {
        body(c, 11, 11, 7, 7, t);
        leg(c, 15, 15, 21, 22, 2.5, t.at(1));
        leg(c, 13, 16, 16, 23, 2.5, t.at(0));
        leg(c, 6, 15, 3, 19, 2.5, t.at(1));
        body(c, 7, 6, 3.5, 3.5, t, 0.3);
        eye(c, 7, 6, 2.2);
    }
    ink_outline(c);
    return c;
}

Canvas wave_flyer(int f) {
    Canvas c(32, 32);
    Ramp m = ramp("magic"), fe = ramp("feather");
    // Only the wings differ between the frames; body, head and tail stay put.
    double wy = f == 0 ? 4 : 27;
    bat_wing(c, 18, 15, 29, wy, m, 2);
    // A sleek bird: round body, beak forward, tail behind.
    paint(c, polygon_mask(c.w, c.h, {{22, 15}, {31, 11}, {31, 19}}), m, 1);
    body(c, 16, 16, 8, 6, m, 0.15);
    body(c, 9, 13, 4.5, 4.5, m, 0.25);
    paint(c, polygon_mask(c.w, c.h, {{5, 12}, {1, 14.5}, {5, 16}}), ramp("gold"), 2);
    c.put(8, 12, ramp("ink").first);
    // The near wing is painted after the body and the far one before it, so the bird sits between
    // them.
    bat_wing(c, 15, 15, 5 + (f == 0 ? 4 : 2), f == 0 ? 2 : 29, fe, 2);
    ink_outline(c);
    return c;
}

Canvas heart_pickup() {
    Canvas c(8, 8);
    Ramp h = ramp("heart");
    // The lobes mirror each other about x = 4. Joining all three shapes before painting puts the
    // bevel on the outer contour only; painted one by one, each would show its own rim inside the
    // heart.
    Mask m = mask_union(mask_union(ellipse_mask(8, 8, 2.6, 2.8, 2.1, 2.1), ellipse_mask(8, 8, 5.4, 2.8, 2.1, 2.1)),
                        polygon_mask(8, 8, {{0.6, 3.2}, {7.4, 3.2}, {4, 7.2}}));
    paint(c, m, h, 2);
    c.put(2, 2, h.top());
    return c;
}

}  // namespace

void paint_enemies(SheetCanvas& s) {
    // f both selects the pose and names the frame to fill, so the two must stay in step. The
    // palette has to be set beforehand, because every sprite looks up its ramps by name.
    for (int f = 0; f < 2; ++f) {
        s.place("walker", walker(f), f);
        s.place("homing_flyer", homing_flyer(f), f);
        s.place("brute_a", brute(0, f), f);
        s.place("leaping_brute", brute(1, f), f);
        s.place("brute_b", brute(2, f), f);
        s.place("hopper", hopper(f), f);
        s.place("wave_flyer", wave_flyer(f), f);
    }
    // The gunner has its own loop because it has a third, firing frame.
    for (int f = 0; f < 3; ++f) s.place("gunner", gunner(f), f);
    s.place("shot", shot());
    s.place("heart_pickup", heart_pickup());
}

}  // namespace vorlank::art
