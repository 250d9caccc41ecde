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

inline Camera camera;  // moved by update_camera

// Camera script state, written by the stage script and by the camera.
inline int32_t limit_left = -1, limit_right = -1, limit_top = -1, limit_bottom = -1;
inline int32_t pending_left = -1, pending_right = -1, pending_top = -1, pending_bottom = -1;
inline int32_t auto_scroll_flags = 0;
inline double auto_scroll_vx = 0, auto_scroll_vy = 0;
inline double auto_scroll_x = 0, auto_scroll_y = 0;
inline int32_t auto_scroll_state = AUTO_SCROLL_WAIT;
inline int32_t wave_cleared = 0;  // a bonus formation finished within par, or the stage clear
inline int32_t pan_flags = 0;
inline double pan_x = 0, pan_y = 0;
inline int32_t goal_reached = 0;  // the goal pan has arrived

// The stage-start values of the camera and its script state (goal_reached aside).
void reset_camera();
bool pan_in_charge();
void advance_camera_script();
void update_camera();
// The offset that pans a sound from world x: view_x minus x, held within the int32
// range, since a stage may put its enemies anywhere in it.
int32_t pan_offset_of(double x);

}  // namespace vorlank
