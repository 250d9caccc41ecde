// The camera: a soft, wobbling spring after the player that the stage script can
// limit, carry along by auto-scroll, or pull toward a pan point.
#include "world/stage/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/draw.h"
#include "platform/random.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr double CAMERA_START = 160;
constexpr int32_t HALF_VIEW_W = 160;
constexpr int32_t HALF_VIEW_H = 120;
constexpr double SPRING = 0.01;
constexpr double FRICTION = 0.2;
constexpr double SPEED_FACTOR = 0.00004;
constexpr int32_t SPEED_BASE = 800;
constexpr int32_t WOBBLE_AMPLITUDE = 100;
constexpr int32_t WOBBLE_STEPS = 4;  // the wobble advances 1 to 4 phases a frame
constexpr double PAN_BLEND = 0.25;   // a quarter of the way to the pan point
constexpr double PAN_CAMERA_WEIGHT = 3;
constexpr double PAN_RELEASE = 24;
constexpr double GOAL_ARRIVAL = 48;
constexpr double GOAL_PAN_REACH = 160;
constexpr double AUTO_SCROLL_JOIN_DISTANCE = 24;
constexpr double AUTO_SCROLL_LOCK_DISTANCE = 1.0;
constexpr double AUTO_SCROLL_JOIN_EASING = 0.02;
constexpr double AUTO_SCROLL_JOIN_BRAKING = 0.2;
constexpr double AUTO_SCROLL_SPEED_UP = 0.08;
constexpr double SHAKE_AMPLITUDE = 0.6;
constexpr int32_t SHAKE_PHASE_STEP = 64;
// The world's edge. A stage file may put limits and pans at any int32 position, and the
// step below grows with the square of the distance, so a far target can throw the camera
// beyond int32 in one frame; kept inside this edge, the view origin and every distance
// measured from it stay representable.
constexpr double WORLD_EDGE = 1 << 30;

bool has(int32_t flags, int32_t bit) { return (flags & bit) != 0; }

// Both axes' checks hold, or the axis does not take part.
bool auto_scroll_within(double distance) {
    return (!has(auto_scroll_flags, SCROLL_X) || std::fabs(auto_scroll_x - camera.x) < distance) &&
           (!has(auto_scroll_flags, SCROLL_Y) || std::fabs(auto_scroll_y - camera.y) < distance);
}

void finish_pan() {
    auto_scroll_state = AUTO_SCROLL_JOIN;
    pan_flags = 0;
}

void step_auto_scroll_point() {
    if (wave_cleared == 1) {
        // A cleared bonus wave makes the scroll speed up for the rest of it.
        if (has(auto_scroll_flags, SCROLL_X)) auto_scroll_vx += sign_of(auto_scroll_vx) * AUTO_SCROLL_SPEED_UP;
        if (has(auto_scroll_flags, SCROLL_Y)) auto_scroll_vy += sign_of(auto_scroll_vy) * AUTO_SCROLL_SPEED_UP;
    }
    auto_scroll_x += auto_scroll_vx;
    auto_scroll_y += auto_scroll_vy;
}

void lock_axis(double& target, double& position, double& velocity, double point, double point_velocity) {
    target = point;
    position = point;
    velocity = point_velocity;
}

void join_axis(double& target, double& position, double& velocity, double point) {
    target = point;
    velocity -= sign_of(velocity) * AUTO_SCROLL_JOIN_BRAKING;
    position += (point - position) * AUTO_SCROLL_JOIN_EASING;
}

// The states are checked in this order on the current state, so one change per frame.
void follow_auto_scroll(double& target_x, double& target_y) {
    const bool on_x = has(auto_scroll_flags, SCROLL_X);
    const bool on_y = has(auto_scroll_flags, SCROLL_Y);
    if (auto_scroll_state == AUTO_SCROLL_LOCKED) {
        if (on_x) lock_axis(target_x, camera.x, camera.vx, auto_scroll_x, auto_scroll_vx);
        if (on_y) lock_axis(target_y, camera.y, camera.vy, auto_scroll_y, auto_scroll_vy);
    }
    if (auto_scroll_state == AUTO_SCROLL_JOIN) {
        if (on_x) join_axis(target_x, camera.x, camera.vx, auto_scroll_x);
        if (on_y) join_axis(target_y, camera.y, camera.vy, auto_scroll_y);
        if (auto_scroll_within(AUTO_SCROLL_LOCK_DISTANCE)) auto_scroll_state = AUTO_SCROLL_LOCKED;
    }
    if (auto_scroll_state == AUTO_SCROLL_WAIT) {
        if (auto_scroll_within(AUTO_SCROLL_JOIN_DISTANCE)) auto_scroll_state = AUTO_SCROLL_JOIN;
    }
}

void follow_pan(double& target_x, double& target_y) {
    if (has(pan_flags, SCROLL_X)) target_x = (PAN_CAMERA_WEIGHT * camera.x + pan_x) * PAN_BLEND;
    if (has(pan_flags, SCROLL_Y)) target_y = (PAN_CAMERA_WEIGHT * camera.y + pan_y) * PAN_BLEND;
}

// In doubles, like the clamp below: a pending limit near the int32 maximum plus half the
// view would not fit an int32.
void promote_pending_limits() {
    if (pending_left >= 0 && pending_left + double{HALF_VIEW_W} <= camera.x) limit_left = pending_left;
    if (pending_right >= 0 && camera.x <= pending_right - double{HALF_VIEW_W}) limit_right = pending_right;
    if (pending_top >= 0 && pending_top + double{HALF_VIEW_H} <= camera.y) limit_top = pending_top;
    if (pending_bottom >= 0 && camera.y <= pending_bottom - double{HALF_VIEW_H}) limit_bottom = pending_bottom;
}

// Right after left and bottom after top: when two limits are closer than a screen,
// the right (bottom) one wins.
// In doubles: a limit near the int32 maximum plus half the view would not fit an int32.
void clamp_to_limits(double& x, double& y) {
    const double left = limit_left + double{HALF_VIEW_W}, right = limit_right - double{HALF_VIEW_W};
    const double top = limit_top + double{HALF_VIEW_H}, bottom = limit_bottom - double{HALF_VIEW_H};
    if (limit_left >= 0 && x < left) x = left;
    if (limit_right >= 0 && x > right) x = right;
    if (limit_top >= 0 && y < top) y = top;
    if (limit_bottom >= 0 && y > bottom) y = bottom;
}

void apply_friction(double& velocity) {
    if (std::fabs(velocity) < FRICTION) {
        velocity = 0;
    } else {
        velocity -= sign_of(velocity) * FRICTION;
    }
}

// The step grows with the distance and the speed; the wobble keeps it from looking
// mechanical (factor 701 to 900).
double move_step(int32_t wobble, double target, double position, double velocity) {
    return (SPEED_BASE + cos_scaled(wobble, WOBBLE_AMPLITUDE)) * (std::fabs(target - position) + std::fabs(velocity)) *
           velocity * SPEED_FACTOR;
}

int32_t advance_wobble(int32_t wobble) {
    wobble += 1 + random_int() % WOBBLE_STEPS;
    if (wobble >= ANGLE_STEPS) wobble -= ANGLE_STEPS;
    return wobble;
}

int32_t shake_offset() {
    return cos_scaled((camera.shake * SHAKE_PHASE_STEP) % ANGLE_STEPS,
                      static_cast<int32_t>(camera.shake * SHAKE_AMPLITUDE));
}

}  // namespace

void reset_camera() {
    camera.x = CAMERA_START;
    camera.y = CAMERA_START;
    camera.vx = 0;
    camera.vy = 0;
    camera.wobble_x = 0;
    camera.wobble_y = 0;
    limit_left = limit_right = limit_top = limit_bottom = -1;
    pending_left = pending_right = pending_top = pending_bottom = -1;
    auto_scroll_flags = 0;
    wave_cleared = 0;
    pan_flags = 0;
}

// A goal pan stays inert until the camera comes within reach of it.
bool pan_in_charge() {
    return pan_flags > 0 && (!has(pan_flags, PAN_GOAL) || std::fabs(camera.x - pan_x) < GOAL_PAN_REACH);
}

void advance_camera_script() {
    if (!pan_in_charge()) {
        if (auto_scroll_flags <= 0 || auto_scroll_state == AUTO_SCROLL_WAIT) return;
        step_auto_scroll_point();
        return;
    }
    if (has(pan_flags, PAN_GOAL)) auto_scroll_flags = 0;
    if (auto_scroll_flags > 0) {
        if (wave_cleared) {
            auto_scroll_flags = 0;
        } else if (auto_scroll_state == AUTO_SCROLL_JOIN || auto_scroll_state == AUTO_SCROLL_LOCKED) {
            finish_pan();  // a running auto-scroll cancels the pan
        }
    }
    if ((!has(pan_flags, SCROLL_X) || std::fabs(camera.x - pan_x) < PAN_RELEASE) &&
        (!has(pan_flags, SCROLL_Y) || std::fabs(camera.y - pan_y) < PAN_RELEASE)) {
        finish_pan();
    }
    if (has(pan_flags, PAN_GOAL)) {
        if (has(pan_flags, SCROLL_X) && std::fabs(camera.x - pan_x) >= GOAL_ARRIVAL) return;
        if (has(pan_flags, SCROLL_Y) && std::fabs(camera.y - pan_y) >= GOAL_ARRIVAL) return;
        finish_pan();
        goal_reached = 1;
    }
}

void update_camera() {
    if (camera.shake > 0) camera.shake -= 1;

    double target_x = player.x;
    double target_y = player.y;
    if (pan_in_charge()) {
        follow_pan(target_x, target_y);
    } else if (auto_scroll_flags > 0) {
        follow_auto_scroll(target_x, target_y);
    }

    promote_pending_limits();
    clamp_to_limits(target_x, target_y);

    camera.vx += (target_x - camera.x) * SPRING;
    camera.vy += (target_y - camera.y) * SPRING;
    apply_friction(camera.vx);
    apply_friction(camera.vy);
    camera.x += move_step(camera.wobble_x, target_x, camera.x, camera.vx);
    camera.y += move_step(camera.wobble_y, target_y, camera.y, camera.vy);
    clamp_to_limits(camera.x, camera.y);
    camera.x = std::clamp(camera.x, -WORLD_EDGE, WORLD_EDGE);
    camera.y = std::clamp(camera.y, -WORLD_EDGE, WORLD_EDGE);

    camera.wobble_x = advance_wobble(camera.wobble_x);
    camera.wobble_y = advance_wobble(camera.wobble_y);
    camera.view_x = static_cast<int32_t>(camera.x);
    camera.view_y = static_cast<int32_t>(camera.y) - shake_offset();
}

int32_t pan_offset_of(double x) { return truncate_within(camera.view_x - x, INT32_MAX); }

}  // namespace vorlank
