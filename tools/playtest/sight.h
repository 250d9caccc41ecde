// What the play-test bots see of a frame, as a player would: the enemies on screen, the
// solid ground and walls around the player, and where an attack pressed now would land.
#pragma once
#include <cstdint>

#include "platform/input.h"

namespace vorlank {
struct Enemy;
}

namespace vorlank::playtest {

constexpr uint8_t LEFT = 1 << BUTTON_LEFT;
constexpr uint8_t RIGHT = 1 << BUTTON_RIGHT;
constexpr uint8_t JUMP = 1 << BUTTON_JUMP;
constexpr uint8_t ATTACK = 1 << BUTTON_ATTACK;

constexpr double VIEW_HALF_W = 160, VIEW_HALF_H = 120;
constexpr double GAP_PROBE = 18;  // looks this far ahead for ground before each step
// Attacks land nine frames after the press: a slash in front on the ground, a smaller
// sweep in the air.
constexpr int32_t WIND_UP = 9;
constexpr double SLASH_HALF_H = 24;

// A brute: what a newcomer fears most.
bool large(int32_t type);
// It hurts by touch and attacks can hit it; what cannot (the heart) is no threat.
bool can_touch(const Enemy& e);
// Collected by touching it (the heart).
bool pickup(const Enemy& e);
// On screen (or just outside it) and not yet knocked out; also still shimmering in, since
// a newcomer does not know it cannot be hit yet.
bool seen(const Enemy& e);
bool solid_in(double x0, double y0, double x1, double y1);
// Ground in the column at x, level with the feet or lower but still on screen.
bool ground_under(double x);
// A wall close in front of the player, on the side `ahead` (-1 left, 1 right).
bool wall_ahead(int32_t ahead);
// Whether an attack pressed now, facing `facing`, would meet the enemy when it lands.
bool would_hit(const Enemy& e, int32_t facing);

}  // namespace vorlank::playtest
