// Per-frame rules of the replay bot. They read the game's globals the way a player reads
// the screen: where the enemies are, whether the ground goes on, how the player moves.
#include "bot.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank::replay {

namespace {

constexpr uint8_t LEFT = 1 << BUTTON_LEFT;
constexpr uint8_t RIGHT = 1 << BUTTON_RIGHT;
constexpr uint8_t DOWN = 1 << BUTTON_DOWN;
constexpr uint8_t JUMP = 1 << BUTTON_JUMP;
constexpr uint8_t ATTACK = 1 << BUTTON_ATTACK;

constexpr double SLASH_REACH_X = 64;
constexpr double SLASH_REACH_Y = 34;
constexpr double HOVER_Y = 100;
constexpr double GROUND_PROBE = 40;  // how far ahead the bot looks for ground
constexpr double END_REACH = 64;     // this close to a right limit the bot is at the end

enum Behaviour { ADVANCE, HOLD, JUMP_ALONG, DIVE_ALONG, HOVER, RETREAT, HOVER_BACK, CHASE, KITE };

constexpr double KITE_NEAR = 60, KITE_FAR = 90;

// The nearest enemy that can hurt the player, or nullptr.
const Enemy* nearest_threat() {
    const Enemy* best = nullptr;
    double best_distance = 1e9;
    for (const Enemy& e : enemies) {
        if (!enemy_type_known(e.type) || e.state != 0 || !enemy_type_row(e.type).can_touch()) continue;
        const double d = std::abs(e.x - player.x) + std::abs(e.y - player.y);
        if (d < best_distance) {
            best_distance = d;
            best = &e;
        }
    }
    return best;
}

bool solid_at(double x, double y) {
    for (const StageObject& o : stage_objects)
        if (o.type > 0 && std::abs(o.x - x) < o.half_width && std::abs(o.y - y) < o.half_height) return true;
    return false;
}

// Ground under a point ahead of the player, looking down to below the view.
bool ground_ahead(double dx) {
    for (double y = player.y + 16; y < camera.y + 140; y += 8)
        if (solid_at(player.x + dx, y)) return true;
    return false;
}

// The view is held by a right limit and the player stands near it.
bool at_stage_end() { return limit_right >= 0 && player.x + END_REACH >= limit_right; }

uint8_t press(uint8_t button, uint8_t previous) { return (previous & button) ? 0 : button; }

// Where an attack pressed now would land: the slash box on the ground, the air slash in
// the air, both spawned nine frames after the press.
constexpr int32_t WIND_UP = 9;
constexpr double GRAVITY = 0.24;
constexpr double GROUND_TOP = 192;
struct Reach {
    double x, y, half_width, half_height;
};
Reach reach_of(int32_t facing) {
    const int32_t dir = 2 * facing - 1;
    const double px = player.x + player.vx * WIND_UP;
    if (player.airborne == 0) return {px + dir * 28.0, player.y, 32, 24};
    return {px + dir * 12.0, player.y + player.vy * WIND_UP - 8, 24, 32};
}

bool lands(const Enemy& e, int32_t facing) {
    const Reach r = reach_of(facing);
    const double ex = e.x + e.vx * WIND_UP;
    double ey = e.y + e.vy * WIND_UP;
    if (e.uses_stage_collision) {
        // Falling bodies follow gravity and stop on the ground (its top at y 192 here).
        ey += 0.5 * GRAVITY * WIND_UP * WIND_UP;
        ey = std::min(ey, std::max(e.y, GROUND_TOP - e.half_height));
    }
    return std::abs(ex - r.x) <= r.half_width + e.half_width && std::abs(ey - r.y) <= r.half_height + e.half_height;
}

// Slash whatever an attack would reach; turn toward it first.
uint8_t fight(const Enemy* e, uint8_t previous, uint8_t& steering) {
    if (e == nullptr || e->appear_mode != 0 || !e->hittable) return 0;
    if (player.action != ACTION_NONE) return 0;
    if (lands(*e, player.facing)) return press(ATTACK, previous);
    if (lands(*e, 1 - player.facing)) steering = player.facing ? LEFT : RIGHT;
    return 0;
}

uint8_t keep_height(double target_y, uint8_t previous) {
    if (player.airborne == 0) return press(JUMP, previous);
    if (player.y > target_y && player.vy > -0.5) return press(JUMP, previous);
    return 0;
}

}  // namespace

uint8_t bot_buttons(int32_t behaviour, uint8_t previous) {
    const Enemy* threat = nearest_threat();
    uint8_t steering = 0, extra = 0;
    switch (behaviour) {
        case ADVANCE:
            // At the end of the stage what is left must be fought: going on means chasing it,
            // or a safe spot would be held until the clock runs out.
            if (threat && at_stage_end()) return bot_buttons(CHASE, previous);
            steering = RIGHT;
            // A wall in front is climbed, but not the one at the end of the stage: there
            // the bot waits on the floor for what comes, as a player would.
            if ((solid_at(player.x + 14, player.y) || solid_at(player.x + 14, player.y + 10)) && !at_stage_end())
                extra = keep_height(player.y - 40, previous);
            if (player.airborne == 0 && !ground_ahead(GROUND_PROBE)) extra = press(JUMP, previous);
            if (player.airborne == 1 && player.vy > 0 && !ground_ahead(8)) extra = press(JUMP, previous);
            if (player.airborne == 1 && player.vy > 0 && (solid_at(player.x + 14, player.y + 10)) && !at_stage_end())
                extra = press(JUMP, previous);
            break;
        case HOLD: break;
        case JUMP_ALONG:
            steering = RIGHT;
            extra = player.airborne == 0 || player.vy > 1.0 ? press(JUMP, previous) : 0;
            break;
        case DIVE_ALONG:
            steering = RIGHT;
            if (threat && player.airborne == 1 && std::abs(threat->x - player.x) < 24 && threat->y > player.y)
                return DOWN | press(ATTACK, previous);
            extra = keep_height(HOVER_Y + 20, previous);
            break;
        case HOVER: extra = keep_height(HOVER_Y, previous); break;
        case RETREAT: steering = LEFT; break;
        case CHASE:
            if (threat) steering = threat->x > player.x + 30 ? RIGHT : threat->x < player.x - 30 ? LEFT : 0;
            if (threat && threat->y < player.y - 40) extra = keep_height(threat->y, previous);
            break;
        case KITE:
            if (threat) {
                const double dx = threat->x - player.x;
                if (std::abs(dx) < KITE_NEAR) steering = dx > 0 ? LEFT : RIGHT;
                else if (std::abs(dx) > KITE_FAR) steering = dx > 0 ? RIGHT : LEFT;
            }
            break;
        case HOVER_BACK:
            steering = LEFT;
            extra = keep_height(HOVER_Y, previous);
            break;
        default: break;
    }
    const uint8_t attack = fight(threat, previous, steering);
    return steering | extra | attack;
}

}  // namespace vorlank::replay
