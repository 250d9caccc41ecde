// Drawing of one gameplay frame: sky, parallax background, stage objects, enemies,
// player, effects, the head-up display and the wipe over all of it.
#include "play/world_draw.h"

#include <cstdint>
#include <cstdio>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/wipe.h"
#include "platform/draw.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t SCREEN_W = 320;
constexpr int32_t SCREEN_H = 240;
constexpr int32_t HALF_SCREEN_W = 160;
constexpr int32_t HALF_SCREEN_H = 120;
constexpr int32_t SKY_COLOUR[4] = {159, 207, 255, 255};
constexpr int32_t OPAQUE = 255;
constexpr int32_t PLAYER_FRAME_COUNT = sizeof(PLAYER_FRAMES) / sizeof(PLAYER_FRAMES[0]);
constexpr int32_t BLINK_FRAMES = 2;  // shown 2 frames, hidden 2 while invulnerable

constexpr int32_t SCORE_COLOUR[4] = {0, 0, 191, 255};
constexpr int32_t SCORE_X = 192, SCORE_Y = 216;
constexpr int32_t TIME_COLOUR[4] = {255, 191, 127, 255};
constexpr int32_t TIME_X = 0, TIME_Y = 216;
constexpr int32_t DIFFICULTY_COLOUR[4] = {255, 95, 0, 255};
constexpr int32_t DIFFICULTY_Y = 4;

struct DifficultyLabel {
    const char* text;
    int32_t x;  // right-aligned against the screen's right edge
};
constexpr DifficultyLabel DIFFICULTY_LABELS[DIFFICULTIES] = {
    {"EASY", 256},    // 0
    {"NORMAL", 224},  // 1
    {"HARD", 256},    // 2
};

constexpr int32_t HUD_LEFT = 4;
constexpr int32_t GAUGE_Y = 4;
constexpr int32_t GAUGE_STEP = 16;  // pixels per gauge point
constexpr int32_t GAUGE_HEIGHT = 16;
constexpr int32_t GAUGE_WIDTH = 144;
constexpr int32_t GAUGE_FILL_V = 32;
constexpr int32_t GAUGE_FRAME_V = 16;
constexpr int32_t HEART_SIZE = 16;
constexpr int32_t HEARTS_TOP = 28;

// What a background layer's copies scroll with.
enum class Scroll { clouds, camera };

// A row of copies of one source rectangle, `pitch` apart, shifted left by
// (scroll / scroll_divisor) modulo pitch. A layer with a y_divisor also moves up and
// down with the camera: y = y_base - (view_y - 240) / y_divisor.
struct Layer {
    int32_t alpha;
    int32_t copies;
    int32_t pitch;
    Scroll scroll;
    int32_t scroll_divisor;
    int32_t y_base;
    int32_t y_divisor;  // 0: fixed height
    int32_t w, h;
    int32_t u, v, tw, th;
};

constexpr int32_t LAYER_Y_ORIGIN = 240;

constexpr Layer STYLE_0_LAYERS[] = {
    {223, 4, 160, Scroll::clouds, 6, 60, 0, 120, 60, 208, 0, 120, 60},  // clouds
    {255, 4, 128, Scroll::camera, 8, 80, 8, 128, 160, 0, 0, 128, 160},  // far
    {255, 5, 80, Scroll::camera, 2, 112, 2, 80, 160, 128, 0, 80, 160},  // near
    {255, 5, 80, Scroll::camera, 2, 272, 2, 80, 64, 128, 96, 80, 64},   // near fill, row 0
    {255, 5, 80, Scroll::camera, 2, 336, 2, 80, 64, 128, 96, 80, 64},   // near fill, row 1
};
// The far copies are 128 wide but 80 apart, so neighbours overlap.
constexpr Layer STYLE_1_LAYERS[] = {
    {223, 4, 160, Scroll::clouds, 12, 60, 0, 120, 60, 208, 0, 120, 60},  // clouds
    {255, 5, 80, Scroll::camera, 12, 80, 12, 128, 160, 0, 0, 128, 160},  // far
    {255, 5, 80, Scroll::camera, 4, 100, 4, 80, 160, 128, 0, 80, 160},   // middle
    {255, 5, 96, Scroll::camera, 3, 180, 3, 96, 80, 208, 80, 96, 80},    // near
};
constexpr Layer STYLE_2_LAYERS[] = {
    {127, 4, 160, Scroll::clouds, 6, 120, 0, 120, 60, 208, 0, 120, 60},  // high clouds
    {191, 4, 160, Scroll::clouds, 4, 150, 0, 120, 60, 208, 0, 120, 60},  // middle clouds
    {223, 4, 160, Scroll::clouds, 2, 180, 0, 120, 60, 208, 0, 120, 60},  // low clouds
};

void set_colour(const int32_t (&colour)[4]) { set_color(colour[0], colour[1], colour[2], colour[3]); }

void set_white(int32_t alpha = OPAQUE) { set_color(OPAQUE, OPAQUE, OPAQUE, alpha); }

// The rotated sprite primitive indexes the angle tables directly, so a negative
// remainder is turned into the same angle counted the other way round.
int32_t drawn_angle(int32_t angle) { return (angle % ANGLE_STEPS + ANGLE_STEPS) % ANGLE_STEPS; }

struct ScreenCorner {
    int32_t x, y;
};

struct Origin {
    int32_t left, top;
};

// A corner this far out is off the screen whichever way it lies, and the primitives
// can still add a sprite's size to it in int32.
constexpr double SCREEN_REACH = 1 << 30;

// The halves are whole pixels and the subtraction is in double precision, so the
// truncation rounds toward zero on either side of the screen's edge. A thing the stage
// put near the end of the int32 range is held at the reach rather than wrapped.
ScreenCorner centred_corner(double x, double y, int32_t w, int32_t h, Origin origin) {
    return {truncate_within(x - w / 2 - origin.left, SCREEN_REACH),
            truncate_within(y - h / 2 - origin.top, SCREEN_REACH)};
}

void draw_layer(const Layer& layer) {
    const int32_t scroll = layer.scroll == Scroll::clouds ? world_frame : camera.view_x;
    const int32_t offset = (scroll / layer.scroll_divisor) % layer.pitch;
    const int32_t y =
        layer.y_divisor == 0 ? layer.y_base : layer.y_base - (camera.view_y - LAYER_Y_ORIGIN) / layer.y_divisor;
    set_white(layer.alpha);
    for (int32_t i = 0; i < layer.copies; ++i) {
        draw_sprite(layer.pitch * i - offset, y, layer.w, layer.h, layer.u, layer.v, layer.tw, layer.th, 0);
    }
}

template <size_t N>
void draw_layers(int32_t texture, const Layer (&layers)[N]) {
    bind_texture(texture);
    for (const Layer& layer : layers) draw_layer(layer);
}

void draw_sky() {
    disable_texturing();
    set_colour(SKY_COLOUR);
    fill_rect(0, 0, SCREEN_W, SCREEN_H);
    enable_texturing();
    set_white();
}

// The stage file reader only accepts sets 0..6; anything else has no texture of its
// own, so the objects are left out rather than drawn from a foreign sheet.
void draw_stage_objects(Origin origin) {
    const int32_t set = stage_data.object_texture_set;
    if (set < 0 || set > OBJECT_TEXTURE_SET_MAX) return;
    bind_texture(TEX_OBJECT_BASE + set);
    for (const StageObject& object : stage_objects) {
        if (object.type <= 0) continue;
        const ScreenCorner at = centred_corner(object.x, object.y, object.sprite_w, object.sprite_h, origin);
        draw_sprite(at.x, at.y, object.sprite_w, object.sprite_h, object.sprite_u, object.sprite_v, object.sprite_w,
                    object.sprite_h, 0);
    }
}

void draw_enemies(Origin origin) {
    bind_texture(TEX_ENEMY);
    for (const Enemy& enemy : enemies) {
        if (enemy.type <= 0) continue;
        const bool translucent = enemy.alpha != OPAQUE;
        if (translucent) set_white(enemy.alpha);
        const ScreenCorner at = centred_corner(enemy.x, enemy.y, enemy.sprite_w, enemy.sprite_h, origin);
        draw_sprite_rotated(at.x, at.y, enemy.sprite_w, enemy.sprite_h, enemy.sprite_u + enemy.frame * enemy.sprite_w,
                            enemy.sprite_v, enemy.sprite_w, enemy.sprite_h, drawn_angle(enemy.spin), enemy.facing);
        if (translucent) set_white();
    }
}

void draw_player(Origin origin) {
    if ((player.invulnerable_timer / BLINK_FRAMES) % 2 != 0) return;
    if (player.sprite_frame < 0 || player.sprite_frame >= PLAYER_FRAME_COUNT) return;
    const PlayerFrame& pose = PLAYER_FRAMES[player.sprite_frame];
    bind_texture(TEX_PLAYER);
    const ScreenCorner at = centred_corner(player.x, player.y, pose.w, pose.h, origin);
    draw_sprite_rotated(at.x, at.y, pose.w, pose.h, pose.u, pose.v, pose.w, pose.h, drawn_angle(player.spin),
                        player.facing);
}

// From the cursor round the table: the oldest effects first, the newest on top.
void draw_effects(Origin origin) {
    bind_texture(TEX_EFFECT);
    for (int32_t n = 0; n < EFFECT_SLOTS; ++n) {
        const Effect& effect = effects[(effect_cursor + n) % EFFECT_SLOTS];
        if (effect.kind <= 0) continue;
        set_white(effect.alpha % 256);
        const ScreenCorner at = centred_corner(effect.x, effect.y, effect.sprite_w, effect.sprite_h, origin);
        draw_sprite_rotated(at.x, at.y, effect.sprite_w, effect.sprite_h,
                            effect.sprite_u + effect.frame * effect.sprite_w, effect.sprite_v, effect.sprite_w,
                            effect.sprite_h, drawn_angle(effect.angle), effect.param);
    }
    set_white();
}

void draw_gauge() {
    // The fill is the right-hand part of a full strip, so it grows from the left.
    const int32_t gauge = player.gauge < GAUGE_MAX ? player.gauge : GAUGE_MAX;
    if (gauge > 0) {
        const int32_t width = GAUGE_STEP * gauge;
        draw_sprite(HUD_LEFT, GAUGE_Y, width, GAUGE_HEIGHT, GAUGE_WIDTH - width, GAUGE_FILL_V, width, GAUGE_HEIGHT, 0);
    }
    draw_sprite(HUD_LEFT, GAUGE_Y, GAUGE_WIDTH, GAUGE_HEIGHT, 0, GAUGE_FRAME_V, GAUGE_WIDTH, GAUGE_HEIGHT, 0);
}

void draw_hearts() {
    for (int32_t i = 0; i < player.hearts; ++i) {
        draw_sprite(HUD_LEFT, HEARTS_TOP + HEART_SIZE * i, HEART_SIZE, HEART_SIZE, 0, 0, HEART_SIZE, HEART_SIZE, 0);
    }
}

void draw_hud() {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", score);
    set_colour(SCORE_COLOUR);
    draw_text(SCORE_X, SCORE_Y, text);

    // Whole seconds, rounded up, so the last frame of a second still shows it; summed in
    // 64 bits because a stage file may give a time limit near the int32 maximum.
    const int32_t seconds = static_cast<int32_t>((int64_t{time_left} + FRAMES_PER_SECOND - 1) / FRAMES_PER_SECOND);
    std::snprintf(text, sizeof text, "%02d", seconds);
    set_colour(TIME_COLOUR);
    draw_text(TIME_X, TIME_Y, text);

    if (difficulty >= 0 && difficulty < DIFFICULTIES) {
        const DifficultyLabel& label = DIFFICULTY_LABELS[difficulty];
        set_colour(DIFFICULTY_COLOUR);
        draw_text(label.x, DIFFICULTY_Y, label.text);
    }
    set_white();

    bind_texture(TEX_HEART);
    draw_gauge();
    draw_hearts();
}

}  // namespace

void draw_background() {
    switch (stage_data.background_style) {
        case 0: draw_layers(TEX_BACK1, STYLE_0_LAYERS); break;
        case 1: draw_layers(TEX_BACK2, STYLE_1_LAYERS); break;
        case 2: draw_layers(TEX_BACK2, STYLE_2_LAYERS); break;
        default: break;
    }
    set_white();
}

void draw_world() {
    draw_sky();
    const Origin origin{camera.view_x - HALF_SCREEN_W, camera.view_y - HALF_SCREEN_H};
    draw_background();
    draw_stage_objects(origin);
    draw_enemies(origin);
    draw_player(origin);
    draw_effects(origin);
    draw_hud();
    draw_wipe();
}

}  // namespace vorlank
