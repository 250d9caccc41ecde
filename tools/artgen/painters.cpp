// Helpers shared by every painter.
#include "painters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorlank::art {

// Finds a sheet's named rectangles, copies finished frames into them, and builds basic shapes as
// masks that are then painted. An unknown name or misfit frame ends the program with status 1, so
// callers get no error to handle.
const ArtRect& SheetCanvas::rect(const std::string& name) const {
    const ArtRect* found = sheet.find(name);
    if (!found) {
        std::fprintf(stderr, "artgen: sheet %s has no rect '%s' in sheets.txt\n", sheet.file.c_str(), name.c_str());
        std::exit(1);
    }
    return *found;
}

void SheetCanvas::place(const std::string& name, const Canvas& frame, int index) {
    const ArtRect& r = rect(name);
    if (index >= r.frames || frame.w != r.w || frame.h != r.h) {
        std::fprintf(stderr, "artgen: %s/%s frame %d does not fit its rect\n", sheet.file.c_str(), name.c_str(), index);
        std::exit(1);
    }
    // Frames sit side by side: with r.w = 16, index 2 lands 32 pixels right of r.u.
    canvas.blit(frame, r.u + index * r.w, r.v);
}

Mask ring_sector(int w, int h, double cx, double cy, double r_in, double r_out, double a0, double a1) {
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples the pixel's centre; dy is flipped so angles grow counter-clockwise.
            double dx = x + 0.5 - cx, dy = cy - (y + 0.5);
            double r = std::sqrt(dx * dx + dy * dy);
            if (r < r_in || r > r_out) continue;
            // atan2 gives -180 to 180, so the angle is wrapped into a0 up to a0 + 360. For a
            // sector from 170 to 250, -120 becomes 240 and is kept.
            double a = std::atan2(dy, dx) * 180.0 / PI;
            while (a < a0) a += 360;
            while (a >= a0 + 360) a -= 360;
            if (a <= a1) m.set(x, y);
        }
    return m;
}

void draw_line(Canvas& c, double x0, double y0, double x1, double y1, double thickness, uint8_t colour) {
    Mask m = line_mask(c.w, c.h, x0, y0, x1, y1, thickness);
    paint_by(c, m, [&](int, int) { return colour; });
}

void disc(Canvas& c, double cx, double cy, double r, const Ramp& rp, double bias) {
    paint_round(c, ellipse_mask(c.w, c.h, cx, cy, r, r), rp, cx, cy, r, r, bias);
}

void ink_outline(Canvas& frame) { frame.outline(ramp("ink").first); }

}  // namespace vorlank::art
