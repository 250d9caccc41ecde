// The play-test bot's rules, one frame at a time. What it looks at is what a player sees:
// the enemies on screen (also those still shimmering in: a newcomer does not know they
// cannot be hit yet), the solid ground and walls around the player, and the view.
#include "newcomer.h"

#include <algorithm>
#include <cmath>

#include "platform/draw.h"
#include "platform/input.h"
#include "sight.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank::playtest {

namespace {

constexpr double FALLING = 1.0;    // falling faster than this over nothing: flap
constexpr double CLIMBING = -0.5;  // rising slower than this against a wall: flap

constexpr double TURN_REACH = 44;   // an enemy this close behind makes the bot turn
constexpr double ENEMY_NEAR = 120;  // with an enemy this close, fight rather than explore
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
        if (pickup(e)) {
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
