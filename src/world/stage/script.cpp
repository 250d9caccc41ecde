// The stage script: runs each event once, when its x comes within reach of the view's
// right edge, placing objects, enemies and formations and steering the camera.
#include "world/stage/script.h"

#include "platform/draw.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t VIEW_HALF_WIDTH = 160;
constexpr int32_t DIGIT_BASE = 10;
constexpr int32_t DIGIT_STOP = 9;  // the direction digit that stops auto-scrolling
constexpr int32_t LIMIT_SELECTORS = 20;
constexpr int32_t PAN_ONLY_AFTER_WAVE = 1;
constexpr int32_t PAN_TO_GOAL = 2;

enum LimitSelector : int32_t {
    SET_LEFT,
    SET_RIGHT,
    SET_TOP,
    SET_BOTTOM,
    CLEAR_LEFT,
    CLEAR_RIGHT,
    CLEAR_TOP,
    CLEAR_BOTTOM,
};

void run_enemy_event(const StageEvent& event) {
    int32_t facing = (sign_of(player.x - event.x) + 1) / 2;
    spawn_enemy(event.param, event.x, event.y, 0.0, 0.0, facing, 0);
}

void run_scroll_limit_event(const StageEvent& event) {
    int32_t selector = event.param % LIMIT_SELECTORS;
    int32_t deferral = event.param / LIMIT_SELECTORS;
    switch (selector) {
        case SET_LEFT: pending_left = event.x; break;
        case SET_RIGHT: pending_right = event.x; break;
        case SET_TOP: pending_top = event.y; break;
        case SET_BOTTOM: pending_bottom = event.y; break;
        // Clearing drops only a pending limit; an active one stays until replaced.
        case CLEAR_LEFT: pending_left = -1; break;
        case CLEAR_RIGHT: pending_right = -1; break;
        case CLEAR_TOP: pending_top = -1; break;
        case CLEAR_BOTTOM: pending_bottom = -1; break;
        default: return;
    }
    if (deferral != 0) return;
    switch (selector) {
        case SET_LEFT: limit_left = pending_left; break;
        case SET_RIGHT: limit_right = pending_right; break;
        case SET_TOP: limit_top = pending_top; break;
        case SET_BOTTOM: limit_bottom = pending_bottom; break;
        default: break;
    }
}

int32_t axis_flags(int32_t digit) {
    int32_t flags = 0;
    if (digit_dx(digit) != 0) flags |= SCROLL_X;
    if (digit_dy(digit) != 0) flags |= SCROLL_Y;
    return flags;
}

void set_auto_scroll_speed(int32_t digit, int32_t steps) {
    auto_scroll_vx = digit_dx(digit) * steps * AUTO_SCROLL_SPEED_STEP;
    auto_scroll_vy = digit_dy(digit) * steps * AUTO_SCROLL_SPEED_STEP;
}

void run_auto_scroll_event(const StageEvent& event, int32_t digit, int32_t steps) {
    auto_scroll_x = event.x;
    auto_scroll_y = event.y;
    set_auto_scroll_speed(digit, steps);
    auto_scroll_flags = SCROLL_ON;
    if (digit == DIGIT_STOP) {
        auto_scroll_flags = 0;
    } else {
        auto_scroll_flags |= axis_flags(digit);
        auto_scroll_state = AUTO_SCROLL_WAIT;
    }
    wave_cleared = 0;
}

// Starts from where the camera is, so the view moves on without a jump, unless a pan
// is pending, which hands the point back to the event.
void run_auto_scroll_here_event(const StageEvent& event, int32_t digit, int32_t steps) {
    auto_scroll_x = camera.x;
    auto_scroll_y = camera.y;
    auto_scroll_flags = SCROLL_ON;
    if (digit == DIGIT_STOP) {
        auto_scroll_flags = 0;
    } else {
        set_auto_scroll_speed(digit, steps);
        auto_scroll_flags |= axis_flags(digit);
        auto_scroll_state = AUTO_SCROLL_WAIT;
        if (pan_flags != 0) {
            auto_scroll_x = event.x;
            auto_scroll_y = event.y;
        }
    }
    wave_cleared = 0;
}

void run_camera_pan_event(const StageEvent& event, int32_t digit, int32_t tens) {
    if (tens != PAN_ONLY_AFTER_WAVE || wave_cleared != 0) {
        pan_flags = SCROLL_ON;
        if (tens == PAN_TO_GOAL) pan_flags |= PAN_GOAL;
        pan_flags |= axis_flags(digit);
        pan_x = event.x;
        pan_y = event.y;
    }
    // Formations still running when a pan is reached can no longer earn the wave bonus.
    for (Formation& formation : formations) {
        if (formation.type > 0) formation.bonus_eligible = 0;
    }
}

void run_event(const StageEvent& event) {
    int32_t digit = event.param % DIGIT_BASE;
    int32_t tens = event.param / DIGIT_BASE;
    switch (event.kind) {
        case EVENT_OBJECT: spawn_stage_object(event.param, event.x, event.y); break;
        case EVENT_ENEMY: run_enemy_event(event); break;
        case EVENT_SCROLL_LIMIT: run_scroll_limit_event(event); break;
        case EVENT_AUTO_SCROLL: run_auto_scroll_event(event, digit, tens); break;
        case EVENT_CAMERA_PAN: run_camera_pan_event(event, digit, tens); break;
        case EVENT_AUTO_SCROLL_HERE: run_auto_scroll_here_event(event, digit, tens); break;
        case EVENT_FORMATION: spawn_formation(event.param, event.x, event.y); break;
        default: break;  // unknown kinds are consumed without effect
    }
}

}  // namespace

int32_t digit_dx(int32_t digit) {
    if (digit == 0) return -1;
    if (digit == 1) return 1;
    return 0;
}

int32_t digit_dy(int32_t digit) {
    if (digit == 2) return -1;
    if (digit == 3) return 1;
    return 0;
}

void run_stage_script() {
    // The loader validates event_count, but the table is never read beyond its size.
    int32_t event_count = stage_data.event_count;
    if (event_count < 0) event_count = 0;
    if (event_count > STAGE_EVENTS) event_count = STAGE_EVENTS;
    // The reach is summed as the view's right edge plus the margin beyond it, in that
    // order, so that fractional camera positions round the same way on every build.
    const double margin = SCRIPT_LOOKAHEAD - VIEW_HALF_WIDTH;
    while (script_cursor >= 0 && script_cursor < event_count &&
           static_cast<double>(stage_data.events[script_cursor].x) < camera.x + VIEW_HALF_WIDTH + margin) {
        run_event(stage_data.events[script_cursor]);
        script_cursor += 1;
    }
}

}  // namespace vorlank
