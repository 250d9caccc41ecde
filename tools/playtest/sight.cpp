// What the play-test bots see of a frame; see sight.h.
#include "sight.h"

#include <algorithm>
#include <cmath>

#include "platform/draw.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank::playtest {

namespace {

constexpr double SEEN_MARGIN = 8;  // enemies this far outside the view are already noticed
constexpr double FEET = PLAYER_HALF_HEIGHT;
constexpr double WALL_PROBE = 14;  // a wall this close in front is jumped

// The bot leads its target by the wind-up, as a player learns to.
constexpr double GRAVITY = 0.24;
constexpr double SLASH_AHEAD = 28, SLASH_HALF_W = 32;
constexpr double AIR_SLASH_AHEAD = 12, AIR_SLASH_HALF_W = 24, AIR_SLASH_HALF_H = 32;
constexpr double GROUND_GLIDE = 13;  // what walking speed carries the player during a slash

}  // namespace

bool large(int32_t type) { return enemy_type_known(type) && enemy_type_row(type).size == ENEMY_LARGE; }

bool can_touch(const Enemy& e) { return enemy_type_known(e.type) && enemy_type_row(e.type).can_touch(); }

bool pickup(const Enemy& e) { return enemy_type_known(e.type) && enemy_type_row(e.type).pickup != 0; }

bool seen(const Enemy& e) {
    return e.type > 0 && e.state == 0 && std::abs(e.x - camera.x) < VIEW_HALF_W + SEEN_MARGIN &&
           std::abs(e.y - camera.y) < VIEW_HALF_H + SEEN_MARGIN;
}

bool solid_in(double x0, double y0, double x1, double y1) {
    for (const StageObject& o : stage_objects)
        if (o.type > 0 && o.x + o.half_width > x0 && o.x - o.half_width < x1 && o.y + o.half_height > y0 &&
            o.y - o.half_height < y1)
            return true;
    return false;
}

bool ground_under(double x) {
    const double lowest = camera.y + VIEW_HALF_H + FEET;
    for (const StageObject& o : stage_objects) {
        if (o.type <= 0 || std::abs(o.x - x) >= o.half_width) continue;
        const double top = o.y - o.half_height;
        if (top >= player.y + FEET - 2 && top <= lowest) return true;
    }
    return false;
}

bool wall_ahead(int32_t ahead) {
    const double front = player.x + ahead * (PLAYER_HALF_WIDTH + 1);
    const double x0 = ahead > 0 ? front : front - WALL_PROBE;
    return solid_in(x0, player.y - PLAYER_HALF_HEIGHT + 1, x0 + WALL_PROBE, player.y + FEET - 2);
}

bool would_hit(const Enemy& e, int32_t facing) {
    const int32_t dir = 2 * facing - 1;
    const bool ground = player.airborne == 0;
    const double px = ground ? player.x + sign_of(player.vx) * std::min(std::abs(player.vx), 2.4) / 2.4 * GROUND_GLIDE
                             : player.x + player.vx * WIND_UP;
    const double py = ground ? player.y : player.y + player.vy * WIND_UP;
    const double bx = px + dir * (ground ? SLASH_AHEAD : AIR_SLASH_AHEAD);
    const double hw = ground ? SLASH_HALF_W : AIR_SLASH_HALF_W, hh = ground ? SLASH_HALF_H : AIR_SLASH_HALF_H;
    const double ex = e.x + (e.appear_mode == 0 ? e.vx * WIND_UP : 0);
    // Standing bodies sink and land every frame; only a real fall or rise is led, and a
    // body that falls keeps speeding up.
    const bool moving = e.appear_mode == 0 && std::abs(e.vy) > 1.1;
    const double fall = e.uses_stage_collision ? 0.5 * GRAVITY * WIND_UP * WIND_UP : 0;
    const double ey = e.y + (moving ? e.vy * WIND_UP + fall : 0);
    return std::abs(ex - bx) <= hw + e.half_width && std::abs(ey - py) <= hh + e.half_height;
}

}  // namespace vorlank::playtest
