// The screen wipe: eight bands that slide in from alternate sides, darkening as they grow.
#include "core/wipe.h"

#include "core/core_state.h"
#include "platform/draw.h"

namespace vorlank {

namespace {

constexpr int32_t WIPE_BANDS = 8;
constexpr int32_t WIPE_BAND_HEIGHT = 30;

// Even bands (y 0, 60, ...) enter from the left while closing, so they leave toward
// the right while opening; odd bands mirror them.
bool band_anchored_right(int32_t band) {
    bool even = band % 2 == 0;
    return wipe_closing == 1 ? !even : even;
}

void draw_bands(bool right_anchored) {
    double x = right_anchored ? WIPE_FULL - wipe_width : 0;
    for (int32_t band = 0; band < WIPE_BANDS; ++band) {
        if (band_anchored_right(band) != right_anchored) continue;
        fill_rect(x, band * WIPE_BAND_HEIGHT, wipe_width, WIPE_BAND_HEIGHT);
    }
}

}  // namespace

void update_wipe() {
    if (wipe_closing == 1) {
        wipe_width += WIPE_STEP;
        if (wipe_width > WIPE_FULL) wipe_width = WIPE_FULL;
    } else {
        wipe_width -= WIPE_STEP;
        if (wipe_width < 0) wipe_width = 0;
    }
}

void draw_wipe() {
    if (wipe_width <= 0) return;
    disable_texturing();
    set_color(0, 0, 0, wipe_width * 255 / WIPE_FULL);
    draw_bands(true);
    draw_bands(false);
}

}  // namespace vorlank
