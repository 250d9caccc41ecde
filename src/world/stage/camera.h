// The camera: follows the player with a spring, obeys the script's limits,
// auto-scroll and pans, and shakes.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t SCROLL_ON = 1;
constexpr int32_t SCROLL_X = 2;
constexpr int32_t SCROLL_Y = 4;
constexpr int32_t PAN_GOAL = 16;
constexpr int32_t AUTO_SCROLL_WAIT = 0;
constexpr int32_t AUTO_SCROLL_JOIN = 1;
constexpr int32_t AUTO_SCROLL_LOCKED = 2;

struct Camera {
    double x;  // world centre of the view
    double y;
    double vx;
    double vy;
    int32_t view_x;  // x truncated: the drawing origin
    int32_t view_y;  // y truncated minus the shake offset
    int32_t wobble_x;
    int32_t wobble_y;
    int32_t shake;  // frames of screen shake left
};

// The stage-start values of the camera and its script state (goal_reached aside).
void reset_camera();
bool pan_in_charge();
void advance_camera_script();
void update_camera();
// The offset that pans a sound from world x: view_x minus x, held within the int32
// range, since a stage may put its enemies anywhere in it.
int32_t pan_offset_of(double x);

}  // namespace vorlank
