// The shortcut seekers' rules, one frame at a time; see strategies.h.
#include "strategies.h"

#include <cmath>

#include "sight.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace vorlank::playtest {

namespace {

constexpr double TOP_LANE = 6;                        // the flyer keeps its centre this close to the view's top
constexpr double RISING = -0.5;                       // rising faster than this: no flap needed yet
constexpr double CORNER_GAP = PLAYER_HALF_WIDTH + 2;  // how far from the view's edge it parks
constexpr double PARKED = 4;                          // this close to the corner counts as there
// The view's right edge this close to a right limit: the limit holds it (the spring
// leaves the view a few pixels short of a limit it presses against).
constexpr double LOCK_SLACK = 24;

uint8_t press(uint8_t previous, uint8_t button) { return (previous & button) ? 0 : button; }

bool out_of_play() { return player.autopilot == AUTOPILOT_FLYING || player.dead != 0; }

// Whether the view is held in place ahead of the player: by a right limit, or by a pan
// (an arena's view, the goal's).
bool view_locked() {
    return pan_in_charge() || (limit_right >= 0 && camera.x + VIEW_HALF_W >= limit_right - LOCK_SLACK);
}

}  // namespace

uint8_t Flyer::buttons() {
    if (out_of_play()) {
        previous_ = 0;
        return 0;
    }
    uint8_t held = RIGHT;
    const double lane = camera.y - VIEW_HALF_H + TOP_LANE;
    if (player.airborne == 0 || (player.y > lane && player.vy > RISING)) held |= press(previous_, JUMP);
    else if (player.action == ACTION_NONE) held |= press(previous_, ATTACK);
    previous_ = held;
    return held;
}

uint8_t Camper::park() {
    const double corner_x = camera.x + corner_ * (VIEW_HALF_W - CORNER_GAP);
    const double dx = corner_x - player.x;
    uint8_t held = 0;
    if (std::abs(dx) > PARKED) {
        const int32_t ahead = dx > 0 ? 1 : -1;
        held = ahead > 0 ? RIGHT : LEFT;
        if (player.airborne == 0 && (!ground_under(player.x + ahead * GAP_PROBE) || wall_ahead(ahead)))
            held |= press(previous_, JUMP);
    } else {
        // In the corner: face the open side, and cut whatever comes within reach.
        const int32_t inward = -corner_;
        if (player.facing != (inward + 1) / 2 && player.action == ACTION_NONE) held = inward > 0 ? RIGHT : LEFT;
    }
    if (player.action == ACTION_NONE && player.hurt_timer == 0)
        for (const Enemy& e : enemies)
            if (seen(e) && can_touch(e) && would_hit(e, player.facing)) {
                held |= press(previous_, ATTACK);
                break;
            }
    return held;
}

uint8_t Camper::buttons() {
    if (out_of_play()) {
        previous_ = 0;
        return 0;
    }
    if (!view_locked()) {
        corner_ = 0;
        previous_ = travel_.buttons();
        return previous_;
    }
    // The corner is chosen once, when the lock begins: the side of the view nearer the player.
    if (corner_ == 0) corner_ = player.x < camera.x ? -1 : 1;
    previous_ = park();
    return previous_;
}

}  // namespace vorlank::playtest
