// The results page of a completed run: the difficulty is marked cleared, the score
// enters its table, and the page slides in under a white flash.
#include "screens/results_scene.h"

#include <cstdio>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "screens/ranking_scene.h"
#include "screens/screens_state.h"
#include "screens/title_scene.h"

namespace vorlank {

namespace {

constexpr const char* RESULTS_MUSIC = "data/bgm4.ogg";
constexpr int32_t RESULTS_SLIDE_START = 640;
constexpr int32_t RESULTS_SLIDE_STEP = 32;
constexpr int32_t RESULTS_FLASH_START = 255;
constexpr int32_t RESULTS_FLASH_STEP = 16;
constexpr int32_t RESULTS_NAME_X = 8;
constexpr int32_t RESULTS_TOP = 84;
constexpr int32_t RESULTS_TABLE_X = 128;
constexpr int32_t RESULTS_ROW_HEIGHT = 24;
constexpr int32_t RESULTS_ROW_INDENT = 8;
// The run's own score sits below the table, its digits one more step along the
// table's staircase so they line up with the rows above.
constexpr int32_t RESULTS_SCORE_Y = 180;
constexpr int32_t RESULTS_SCORE_DIGITS_X = 184;
constexpr const char* RESULTS_SCORE_LABEL = "SCORE";

void set_table_color() { set_color(0, 0, 191, 255); }
void set_highlight_color() { set_color(0, 95, 191, 255); }

// The stage flow sends any difficulty outside the three tables here too; such a run
// has no table to enter or show.
bool difficulty_has_table() { return difficulty >= 0 && difficulty < DIFFICULTIES; }

void enter_results_scene() {
    scene_enter = 0;
    results_slide = RESULTS_SLIDE_START;
    results_flash = RESULTS_FLASH_START;
    wipe_closing = 0;
    wipe_width = 0;
    new_rank = -1;
    if (difficulty_has_table()) {
        save_data.cleared[difficulty] = 1;
        new_rank = insert_score(difficulty, score);
        // Written now as well as on the way out through the logo: a player who quits on
        // this page must not lose the run's score and the unlock it earned.
        write_save();
    }
    start_music(RESULTS_MUSIC);
}

// Only a press made once the page has arrived counts, so a button held from play
// does not skip the page.
void leave_or_wait() {
    if (wipe_closing == 0) {
        if (results_slide == 0 && buttons[BUTTON_JUMP].hold == 0) {
            wipe_closing = 1;
            fade_out_music();
        }
    } else if (wipe_width == WIPE_FULL) {
        scene = SCENE_LOGO;
        scene_enter = 1;
    }
}

void draw_table(int32_t s) {
    char text[32];
    draw_text(s + RESULTS_NAME_X, RESULTS_TOP, DIFFICULTY_NAMES[difficulty]);
    for (int32_t r = 0; r < SCORE_ROWS; ++r) {
        std::snprintf(text, sizeof text, "%d %08d", r + 1, save_data.high_scores[difficulty][r]);
        if (r == new_rank) {
            set_highlight_color();
        } else {
            set_table_color();
        }
        draw_text(s + RESULTS_TABLE_X + RESULTS_ROW_INDENT * r, RESULTS_TOP + RESULTS_ROW_HEIGHT * r, text);
    }
}

void draw_run_score(int32_t s) {
    char text[32];
    std::snprintf(text, sizeof text, "%08d", score);
    set_highlight_color();
    draw_text(s + RESULTS_NAME_X, RESULTS_SCORE_Y, RESULTS_SCORE_LABEL);
    draw_text(s + RESULTS_SCORE_DIGITS_X, RESULTS_SCORE_Y, text);
}

void draw_results_scene() {
    int32_t s = results_slide;
    begin_page_drawing();
    for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 4; ++c) draw_sprite(80 * c + s, 80 * r, 80, 80, 160, 104, 80, 80, 0);
    }
    if (difficulty_has_table()) draw_table(s);
    draw_run_score(s);
    disable_texturing();
    if (results_flash > 0) {
        set_color(255, 255, 255, results_flash);
        fill_rect(0, 0, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    }
    draw_wipe();
    present_screen();
}

}  // namespace

void update_results_scene() {
    if (scene_enter == 1) enter_results_scene();
    update_wipe();
    if (results_slide > 0) {
        results_slide -= RESULTS_SLIDE_STEP;
        if (results_slide < 0) results_slide = 0;
    }
    if (results_flash > 0) {
        results_flash -= RESULTS_FLASH_STEP;
        if (results_flash < 0) results_flash = 0;
    }
    leave_or_wait();
    if (frame_skip != 1) draw_results_scene();
}

}  // namespace vorlank
