// The best scores of all three difficulties on one page; back to the logo on a press.
#include "screens/ranking_scene.h"

#include <cstdio>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/save.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "screens/title_scene.h"

namespace vorlank {

namespace {

// Shows the saved score tables on one tiled page, which a wipe uncovers and a jump press covers
// again before the logo scene takes over. An update handles entry, moves the wipe, checks for
// leaving and then draws, unless frame_skip is 1. The page setup that opens the drawing is shared
// with the results page. The scores are only read here.
constexpr int32_t RANKING_BLOCK_HEIGHT = 80;
constexpr int32_t RANKING_ROW_HEIGHT = 24;
constexpr int32_t RANKING_ROW_INDENT = 8;
constexpr int32_t RANKING_TABLE_X = 128;
constexpr int32_t RANKING_TOP = 4;
constexpr int32_t RANKING_NAME_X = 8;

// Works in two stages told apart by wipe_closing: a press starts the closing wipe, and a full
// cover then hands over to the logo. The width alone would not do, since the page also opens at
// WIPE_FULL.
void leave_or_wait() {
    if (wipe_closing == 0) {
        if (buttons[BUTTON_JUMP].hold == 0) {
            wipe_closing = 1;
            fade_out_music();
        }
    } else if (wipe_width == WIPE_FULL) {
        scene = SCENE_LOGO;
        scene_enter = 1;
    }
}

void draw_ranking_scene() {
    begin_page_drawing();
    // The panel tile of the title menu, 80x64 at (80, 32).
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 4; ++c) draw_sprite(80 * c, 64 * r, 80, 64, 80, 32, 80, 64, 0);
    }
    set_color(255, 255, 255, 255);
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        draw_text(RANKING_NAME_X, RANKING_TOP + RANKING_BLOCK_HEIGHT * d, DIFFICULTY_NAMES[d]);
    }
    char text[32];
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        for (int32_t r = 0; r < SCORE_ROWS; ++r) {
            std::snprintf(text, sizeof text, "%d %08d", r + 1, save_data.high_scores[d][r]);
            // Rows step 8 right and 24 down: row 1 of table 2 lands at x 136, y 188.
            draw_text(RANKING_TABLE_X + RANKING_ROW_INDENT * r,
                      RANKING_BLOCK_HEIGHT * d + RANKING_ROW_HEIGHT * r + RANKING_TOP, text);
        }
    }
    draw_wipe();
    present_screen();
}

}  // namespace

void begin_page_drawing() {
    clear_screen();
    disable_texturing();
    set_color(0, 0, 0, 255);
    fill_rect(0, 0, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    set_color(255, 255, 255, 255);
    enable_texturing();
    bind_texture(TEX_SELECT);
}

void update_ranking_scene() {
    if (scene_enter == 1) {
        scene_enter = 0;
        wipe_closing = 0;
        wipe_width = WIPE_FULL;
    }
    update_wipe();
    leave_or_wait();
    if (frame_skip != 1) draw_ranking_scene();
}

}  // namespace vorlank
