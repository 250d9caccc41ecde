// Attack boxes: the invisible hit areas of the player's attacks.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t ATTACK_BOX_SLOTS = 256;
constexpr int32_t ATTACK_EXPIRED = -1;
constexpr int32_t ATTACK_SLASH = 1;
constexpr int32_t ATTACK_AIR_SLASH = 2;
constexpr int32_t ATTACK_DIVE = 4;
constexpr int32_t ATTACK_SPECIAL_S = 5;
constexpr int32_t ATTACK_SPECIAL_M = 6;
constexpr int32_t ATTACK_SPECIAL_L = 7;
constexpr int32_t ATTACK_HITS_MAX = 99;

struct AttackBox {
    int32_t kind;  // 1..7 live, -1 expired, 0 empty
    int32_t age;
    double x;
    double y;
    double vx;
    double vy;
    int32_t facing;
    int32_t half_width;
    int32_t half_height;
    int32_t hits;  // enemy hits scored by this box, at most 99
};

void clear_attack_boxes();
void spawn_attack_box(int32_t kind, double x, double y, int32_t facing);
void update_attack_boxes();

}  // namespace vorlank
