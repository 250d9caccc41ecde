// The painters: one per picture sheet, each drawing into the sheet's named rectangles.
#pragma once
#include <string>

#include "canvas.h"
#include "sheet_table.h"

namespace vorlank::art {

// A sheet being painted: its canvas and the table row that names its rectangles.
struct SheetCanvas {
    const ArtSheet& sheet;
    Canvas canvas;
    // The named rectangle; ends the program with a message when the table lacks it.
    const ArtRect& rect(const std::string& name) const;
    // Puts a finished frame into frame number index of the named rectangle.
    void place(const std::string& name, const Canvas& frame, int index = 0);
};

constexpr double PI = 3.14159265358979323846;
inline double rad(double degrees) { return degrees * PI / 180.0; }

// Shape helpers shared by the painters (angles in degrees, counter-clockwise, y down).
Mask ring_sector(int w, int h, double cx, double cy, double r_in, double r_out, double a0, double a1);
void draw_line(Canvas& c, double x0, double y0, double x1, double y1, double thickness, uint8_t colour);
void disc(Canvas& c, double cx, double cy, double r, const Ramp& ramp, double bias = 0.0);
// Outlines a finished sprite frame with the house ink colour.
void ink_outline(Canvas& frame);

void paint_player(SheetCanvas& s);
void paint_enemies(SheetCanvas& s);
void paint_objects(SheetCanvas& s, int look);
void paint_back0(SheetCanvas& s);
void paint_back1(SheetCanvas& s);
void paint_back2(SheetCanvas& s);
void paint_effects(SheetCanvas& s);
void paint_font(SheetCanvas& s, int style);
void paint_select(SheetCanvas& s);
void paint_logo(SheetCanvas& s);
void paint_title(SheetCanvas& s);
void paint_heart(SheetCanvas& s);
// The 32 x 32 window icon, opaque everywhere (the icon has no mask).
void paint_icon(Canvas& icon);
void paint_small_icon(Canvas& icon);  // 16 x 16, for the desktop's smallest sizes

}  // namespace vorlank::art
