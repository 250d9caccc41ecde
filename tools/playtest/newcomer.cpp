// The play-test bot's rules, one frame at a time. What it looks at is what a player sees:
// the enemies on screen (also those still shimmering in: a newcomer does not know they
// cannot be hit yet), the solid ground and walls around the player, and the view.
#include "newcomer.h"

#include <algorithm>
#include <cmath>

#include "world/enemies/enemies.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"

namespace vorlank::playtest {

namespace {

constexpr uint8_t LEFT = 1 << BUTTON_LEFT;
constexpr uint8_t RIGHT = 1 << BUTTON_RIGHT;
constexpr uint8_t JUMP = 1 << BUTTON_JUMP;
constexpr uint8_t ATTACK = 1 << BUTTON_ATTACK;

constexpr double VIEW_HALF_W = 160, VIEW_HALF_H = 120;
constexpr double SEEN_MARGIN = 8;   // enemies this far outside the view are already noticed
constexpr double FEET = PLAYER_HALF_HEIGHT;
constexpr double GAP_PROBE = 18;    // looks this far ahead for ground before each step
constexpr double WALL_PROBE = 14;   // a wall this close in front is jumped
constexpr double FALLING = 1.0;     // falling faster than this over nothing: flap
constexpr double CLIMBING = -0.5;   // rising slower than this against a wall: flap

// Attacks land nine frames after the press: a slash in front on the ground, a smaller
// sweep in the air. The bot leads its target by that time, as a player learns to.
constexpr int32_t WIND_UP = 9;
constexpr double GRAVITY = 0.24;
constexpr double SLASH_AHEAD = 28, SLASH_HALF_W = 32, SLASH_HALF_H = 24;
constexpr double AIR_SLASH_AHEAD = 12, AIR_SLASH_HALF_W = 24, AIR_SLASH_HALF_H = 32;
constexpr double GROUND_GLIDE = 13;  // what walking speed carries the player during a slash
constexpr double TURN_REACH = 44;    // an enemy this close behind makes the bot turn
constexpr double ENEMY_NEAR = 120;   // with an enemy this close, fight rather than explore
constexpr int32_t HESITATION_MAX = 4;

// The special is saved for what a newcomer finds scary: a brute or a crowd in front.
constexpr int32_t SPECIAL_GAUGE = 3;
constexpr int32_t SPECIAL_HOLD_FRAMES = 21;
constexpr double SPECIAL_LOOK = 200;
constexpr int32_t CROWD = 3;

constexpr double HEART_REACH_X = 80, HEART_REACH_Y = 48;

constexpr int32_t STALL_FRAMES = 120;  // no progress for this long: look for another way
constexpr int32_t TRY_FRAMES = 90;     // jump and flap forward ...
constexpr int32_t BACK_FRAMES = 30;    // ... then back off and try again
constexpr double PROGRESS = 0.2;

bool large(int32_t type) {
    return type == ENEMY_BRUTE_A || type == ENEMY_LEAPING_BRUTE || type == ENEMY_BRUTE_B;
}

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

// Ground in the column at x, level with the feet or lower but still on screen.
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

// Whether an attack pressed now, facing `facing`, would meet the enemy when it lands.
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

bool special_worth_it() {
    int32_t in_front = 0;
    const int32_t dir = 2 * player.facing - 1;
    for (const Enemy& e : enemies) {
        if (!seen(e) || e.counts_as_enemy == 0) continue;
        const double ahead = (e.x - player.x) * dir;
        if (ahead < 0 || ahead > SPECIAL_LOOK || std::abs(e.y - player.y) > 48) continue;
        if (large(e.type)) return true;
        ++in_front;
    }
    return in_front >= CROWD;
}

}  // namespace

uint32_t Newcomer::next_random() {
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    return random_;
}

uint8_t Newcomer::fight(uint8_t& steering) {
    if (special_frames_ > 0) {
        --special_frames_;
        return ATTACK;
    }
    bool target = false;
    enemy_near_ = false;
    for (const Enemy& e : enemies) {
        if (!seen(e)) continue;
        if (e.type == ENEMY_HEART_PICKUP) {
            const double dx = e.x - player.x;
            if (std::abs(dx) < HEART_REACH_X && std::abs(e.y - player.y) < HEART_REACH_Y)
                steering = dx > 0 ? RIGHT : LEFT;
            continue;
        }
        const double dx = e.x - player.x;
        const bool behind = dx * (2 * player.facing - 1) < 0;
        // Something closing in from behind is met face on, sooner the faster it comes.
        const bool closing = (e.vx - player.vx) * dx < 0;
        const double reach = closing ? TURN_REACH + std::abs(e.vx - player.vx) * WIND_UP * 2 : TURN_REACH;
        if (behind && std::abs(dx) < reach && std::abs(e.y - player.y) < SLASH_HALF_H + e.half_height + 16)
            steering = dx > 0 ? RIGHT : LEFT;
        if (std::abs(dx) < ENEMY_NEAR) enemy_near_ = true;
        target |= would_hit(e, player.facing);
    }
    if (player.action != ACTION_NONE || player.hurt_timer > 0) return 0;
    if (player.gauge >= SPECIAL_GAUGE && (previous_ & ATTACK) == 0 && special_worth_it()) {
        special_frames_ = SPECIAL_HOLD_FRAMES - 1;
        return ATTACK;
    }
    if (!target) {
        hesitation_ = -1;
        return 0;
    }
    if (hesitation_ < 0) hesitation_ = static_cast<int32_t>(next_random() % HESITATION_MAX);
    if (hesitation_ > 0) {
        --hesitation_;
        return 0;
    }
    return press(ATTACK);
}

uint8_t Newcomer::move(uint8_t steering) {
    const int32_t ahead = steering & RIGHT ? 1 : steering & LEFT ? -1 : 2 * player.facing - 1;
    if (player.airborne == 0) {
        const bool gap = !ground_under(player.x + ahead * GAP_PROBE);
        if (gap || wall_ahead(ahead)) return press(JUMP);
        return 0;
    }
    const bool nothing_below = !ground_under(player.x) && !ground_under(player.x + ahead * GAP_PROBE);
    if (player.vy > FALLING && nothing_below) return press(JUMP);
    if (player.vy > CLIMBING && wall_ahead(ahead)) return press(JUMP);
    return 0;
}

void Newcomer::track_progress() {
    if (player.x > best_x_ + PROGRESS) {
        best_x_ = player.x;
        stalled_frames_ = 0;
        return;
    }
    ++stalled_frames_;
    if (stalled_frames_ == STALL_FRAMES + TRY_FRAMES) backing_frames_ = BACK_FRAMES;
    if (stalled_frames_ >= STALL_FRAMES + TRY_FRAMES + BACK_FRAMES) stalled_frames_ = STALL_FRAMES;
}

uint8_t Newcomer::buttons() {
    if (player.autopilot == AUTOPILOT_FLYING || player.dead != 0) {
        previous_ = 0;
        return 0;
    }
    track_progress();
    uint8_t steering = RIGHT;
    if (backing_frames_ > 0) {
        --backing_frames_;
        steering = LEFT;
    }
    const uint8_t attack = fight(steering);
    uint8_t jump = move(steering);
    // Stuck for a while: jump and flap at whatever is in the way.
    if (stalled_frames_ >= STALL_FRAMES && backing_frames_ == 0 && !enemy_near_ &&
        (player.airborne == 0 || player.vy > CLIMBING))
        jump = press(JUMP);
    previous_ = static_cast<uint8_t>(steering | attack | jump);
    return previous_;
}

}  // namespace vorlank::playtest
