// The maker's logo: black, a fade to white, the logo fading in, a pause, a fade to black.
// Its entry is the one place the save file is written.
#include "screens/logo_scene.h"

#include "core/core_state.h"
#include "core/resources.h"
#include "core/save.h"
#include "core/scene.h"
#include "platform/draw.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "screens/screens_state.h"

namespace vorlank {

namespace {

constexpr int32_t LOGO_FIRST_DELAY = 15;
constexpr int32_t LOGO_HOLD_DELAY = 45;
constexpr int32_t LOGO_FADE_STEP = 8;
constexpr int32_t LOGO_BLACKOUT_STEP = 16;
constexpr int32_t LOGO_LEVEL_MAX = 255;
constexpr int32_t LOGO_X = 96, LOGO_Y = 99, LOGO_W = 128, LOGO_H = 42;

void enter_logo_scene() {
    write_save();
    scene_enter = 0;
    logo_phase = 0;
    logo_level = 0;
    logo_delay = LOGO_FIRST_DELAY;
}

// The later phases are checked first, so a phase reached in this frame takes its
// first step in the next one.
void advance_logo() {
    if (logo_delay > 0) {
        --logo_delay;
        return;
    }
    if (logo_phase == 2) {
        logo_level += LOGO_BLACKOUT_STEP;
        if (logo_level > LOGO_LEVEL_MAX) {
            logo_level = LOGO_LEVEL_MAX;
            scene = SCENE_TITLE;
            scene_enter = 1;
        }
    }
    if (logo_phase == 1) {
        logo_level += LOGO_FADE_STEP;
        if (logo_level > LOGO_LEVEL_MAX) {
            logo_phase = 2;
            logo_level = 0;
            logo_delay = LOGO_HOLD_DELAY;
        }
    }
    if (logo_phase == 0) {
        logo_level += LOGO_FADE_STEP;
        if (logo_level > LOGO_LEVEL_MAX) {
            logo_phase = 1;
            logo_level = 0;
        }
    }
}

void draw_logo_scene() {
    int32_t level = logo_level & 0xff;
    clear_screen();
    disable_texturing();
    if (logo_phase == 0) {
        set_color(level, level, level, 255);
    } else {
        set_color(255, 255, 255, 255);
    }
    fill_rect(0, 0, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    enable_texturing();
    if (logo_phase == 1 || logo_phase == 2) {
        bind_texture(TEX_LOGO);
        set_color(255, 255, 255, logo_phase == 1 ? level : 255);
        draw_sprite(LOGO_X, LOGO_Y, LOGO_W, LOGO_H, 0, 0, LOGO_W, LOGO_H, 0);
    }
    disable_texturing();
    if (logo_phase == 2) {
        set_color(0, 0, 0, level);
        fill_rect(0, 0, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    }
    present_screen();
}

}  // namespace

void update_logo_scene() {
    if (scene_enter == 1) enter_logo_scene();
    advance_logo();
    if (frame_skip != 1) draw_logo_scene();
}

}  // namespace vorlank
