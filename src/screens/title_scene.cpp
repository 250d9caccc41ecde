// The title over a scrolling sky and the difficulty menu. The cursor is the run's
// difficulty itself, so the menu opens on the last choice made.
#include "screens/title_scene.h"

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/audio.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "screens/screens_state.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

// Runs the title screen: a menu panel that slides up, a cursor held in difficulty, and a wipe that
// hands over to the ranking or to gameplay. An update advances the wipe first, then takes one of
// three paths: waiting for the full cover, the closed menu or the open menu. menu_slide links
// input to picture, as it moves both the title sprite and the panel. Drawing goes from back to
// front and ends with the wipe over everything.
constexpr const char* TITLE_MUSIC = "data/bgm4.ogg";
constexpr int32_t MENU_SLIDE_MAX = 60;
constexpr int32_t MENU_SLIDE_STEP = 16;
constexpr double MENU_SCROLL_SCALE = 2.5;
constexpr int32_t PANEL_TILE_HEIGHT = 64;
constexpr int32_t MENU_ROW_HEIGHT = 28;
constexpr int32_t MENU_ROWS = 4;
constexpr int32_t LABEL_X = 128;
constexpr int32_t CURSOR_X = 96;
constexpr int32_t CLEARED_MARK_X = 208;
constexpr int32_t DIFFICULTY_HARD = 2;

// Unlocks are worked out anew from the save on entry, so clearing difficulties 0 and 1 offers HARD
// at the next visit. A cursor beyond them, such as 2 while HARD is locked, returns to 0; the
// ranking's -1 stays.
void enter_title_scene() {
    highest_unlocked = 1;
    if (save_data.cleared[0] == 1 && save_data.cleared[1] == 1) highest_unlocked = DIFFICULTY_HARD;
    if (difficulty > highest_unlocked) difficulty = 0;
    scene_enter = 0;
    title_timer = 0;
    menu_open = 0;
    menu_slide = 0;
    wipe_closing = 0;
    wipe_width = WIPE_FULL;
    start_music(TITLE_MUSIC);
}

bool pressed(int32_t button) { return buttons[button].hold == 0; }

// Once the screen is covered the confirmed choice begins.
void start_choice() {
    if (wipe_width != WIPE_FULL) return;
    stage_index = 0;
    player.hearts = HEARTS_MAX;
    score = 0;
    scene_enter = 1;
    scene = difficulty == MENU_RANKING ? SCENE_RANKING : SCENE_GAMEPLAY;
}

// From fully open the slide falls 60, 44, 28, 12, 0, the clamp catching the step to -4. A press
// counts even while the panel is still sinking.
void update_closed_menu() {
    if (menu_slide > 0) {
        menu_slide -= MENU_SLIDE_STEP;
        if (menu_slide < 0) menu_slide = 0;
    }
    if (pressed(BUTTON_JUMP)) {
        request_sound(SOUND_MENU_TOGGLE, 0);
        menu_open = 1;
    }
}

// The entries form a cycle in screen order: the ranking entry sits between the
// last unlocked difficulty and EASY.
void update_open_menu() {
    if (menu_slide < MENU_SLIDE_MAX) {
        menu_slide += MENU_SLIDE_STEP;
        if (menu_slide > MENU_SLIDE_MAX) menu_slide = MENU_SLIDE_MAX;
    }
    if (pressed(BUTTON_UP)) {
        request_sound(SOUND_MENU_MOVE, 0);
        --difficulty;
        // With HARD locked, moving up from the ranking's -1 gives -2, which wraps to 1.
        if (difficulty < MENU_RANKING) difficulty = highest_unlocked;
    }
    if (pressed(BUTTON_DOWN)) {
        request_sound(SOUND_MENU_MOVE, 0);
        ++difficulty;
        if (difficulty > highest_unlocked) difficulty = MENU_RANKING;
    }
    if (pressed(BUTTON_JUMP)) {
        request_sound(SOUND_MENU_CONFIRM, 0);
        // The ranking keeps the title music playing.
        if (difficulty >= 0) fade_out_music();
        // A confirm outranks a cancel made in the same frame, because the next update tests
        // wipe_closing before menu_open.
        wipe_closing = 1;
    }
    if (pressed(BUTTON_ATTACK)) {
        request_sound(SOUND_MENU_TOGGLE, 0);
        menu_open = 0;
    }
}

void draw_backdrop(int32_t t) {
    disable_texturing();
    set_color(159, 207, 255, 255);
    fill_rect(0, 0, LOGICAL_WIDTH, LOGICAL_HEIGHT);
    enable_texturing();
    bind_texture(TEX_BACK1);
    set_color(255, 255, 255, 223);
    // The extra 80 sets the far row half a period off the near one: at t 0 it starts at x -80, the
    // near row at 0.
    for (int32_t i = 0; i < 3; ++i) {
        draw_sprite(160 * i - (t / 4 + 80) % 160, 60, 120, 60, 208, 0, 120, 60, 0);  // far clouds
    }
    for (int32_t i = 0; i < 3; ++i) {
        draw_sprite(160 * i - (t / 2) % 160, 40, 120, 60, 208, 0, 120, 60, 0);  // near clouds
    }
    set_color(255, 255, 255, 255);
    for (int32_t i = 0; i < 4; ++i) {
        draw_sprite(128 * i - (t / 8) % 128, 140, 128, 160, 0, 0, 128, 160, 0);  // hills
    }
    // Five tiles are needed: at the largest offset, 79, they run from x -79 to 321 and still cover
    // a width of 320.
    for (int32_t i = 0; i < 5; ++i) {
        draw_sprite(80 * i - (t / 6) % 80, 150, 80, 160, 128, 0, 80, 160, 0);  // near ground
    }
}

void draw_menu_panel(int32_t scroll) {
    int32_t top = LOGICAL_HEIGHT - scroll;
    // Rows are counted up from the bottom of the screen: a scroll of 150 gives r from -2 to 0,
    // with tiles starting 150, 86 and 22 above that edge, so the first meets top exactly.
    for (int32_t r = -(scroll / PANEL_TILE_HEIGHT); r <= 0; ++r) {
        for (int32_t i = 0; i < 4; ++i) {
            draw_sprite(80 * i, LOGICAL_HEIGHT + PANEL_TILE_HEIGHT * r - scroll % PANEL_TILE_HEIGHT, 80, 64, 80, 32, 80,
                        64, 0);
        }
    }
    for (int32_t i = 0; i < 4; ++i) draw_sprite(80 * i, top, 80, 8, 80, 96, 80, 8, 0);
    // Adding MENU_ROWS before the remainder turns the ranking's -1 into row 3 and leaves 0 to 2
    // unchanged.
    int32_t cursor_row = (difficulty + MENU_ROWS) % MENU_ROWS;
    draw_sprite(CURSOR_X, top + 20 + MENU_ROW_HEIGHT * cursor_row, 16, 16, 80, 200, 16, 16, 0);
    draw_sprite(LABEL_X, top + 16, 64, 24, 80, 104, 64, 24, 0);
    draw_sprite(LABEL_X, top + 44, 64, 24, 80, 128, 64, 24, 0);
    // While HARD is locked its row stays blank and the ranking label keeps its place, so the
    // cursor skips from row 1 to row 3.
    if (highest_unlocked == DIFFICULTY_HARD) draw_sprite(LABEL_X, top + 72, 64, 24, 80, 152, 64, 24, 0);
    draw_sprite(LABEL_X, top + 100, 64, 24, 80, 176, 64, 24, 0);
    if (save_data.cleared[0] == 1) draw_sprite(CLEARED_MARK_X, top + 20, 16, 16, 96, 200, 16, 16, 0);
    if (save_data.cleared[1] == 1) draw_sprite(CLEARED_MARK_X, top + 48, 16, 16, 96, 200, 16, 16, 0);
    if (highest_unlocked == DIFFICULTY_HARD && save_data.cleared[2] == 1) {
        draw_sprite(CLEARED_MARK_X, top + 76, 16, 16, 96, 200, 16, 16, 0);
    }
}

// Needs TEX_SELECT still bound by the caller. One side piece and one edge piece, mirrored, make
// all four borders.
void draw_frame() {
    draw_sprite(0, 0, 80, 240, 0, 80, 80, 240, 0);
    draw_sprite(240, 0, 80, 240, 0, 80, 80, 240, FLIP_X);
    for (int32_t i = 0; i < 4; ++i) {
        draw_sprite(80 * i, 0, 80, 24, 0, 56, 80, 24, 0);
        draw_sprite(80 * i, 216, 80, 24, 0, 56, 80, 24, FLIP_Y);
    }
}

void draw_title_scene() {
    int32_t scroll = static_cast<int32_t>(menu_slide * MENU_SCROLL_SCALE);
    clear_screen();
    draw_backdrop(title_timer);
    bind_texture(TEX_TITLE);
    draw_sprite(60, 90 - menu_slide, 200, 60, 0, 0, 200, 60, 0);
    bind_texture(TEX_SELECT);
    draw_sprite(80, 190, 160, 32, 80, 0, 160, 32, 0);
    // Drawn after the sprite at y 190, so the rising panel covers it.
    draw_menu_panel(scroll);
    draw_frame();
    draw_wipe();
    present_screen();
}

}  // namespace

void update_title_scene() {
    if (scene_enter == 1) enter_title_scene();
    update_wipe();
    if (wipe_closing == 1) {
        start_choice();  // a confirmed choice takes no more input
    } else if (menu_open == 0) {
        update_closed_menu();
    } else {
        update_open_menu();
    }
    ++title_timer;
    if (title_timer >= TITLE_TIMER_WRAP) title_timer -= TITLE_TIMER_WRAP;
    if (frame_skip != 1) draw_title_scene();
}

}  // namespace vorlank
