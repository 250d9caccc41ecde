// Effects: purely visual sprites that move, animate and fade.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t EFFECT_SLOTS = 1024;

constexpr int32_t EFFECT_DUST = 1;
constexpr int32_t EFFECT_SLASH = 2;
constexpr int32_t EFFECT_SPARK = 3;
constexpr int32_t EFFECT_AIR_SLASH = 4;
constexpr int32_t EFFECT_TRAIL_S = 5;
constexpr int32_t EFFECT_TRAIL_M = 6;
constexpr int32_t EFFECT_TRAIL_L = 7;
constexpr int32_t EFFECT_BONUS_STAR = 9;
constexpr int32_t EFFECT_SPARKLE = 10;
constexpr int32_t EFFECT_APPEAR_1 = 11;
constexpr int32_t EFFECT_APPEAR_2 = 12;
constexpr int32_t EFFECT_APPEAR_3 = 13;
constexpr int32_t EFFECT_DIGIT = 14;

struct Effect {
    int32_t kind;  // 0 free
    int32_t age;
    double x;
    double y;
    double vx;
    double vy;
    int32_t param;  // mirror flags; the spark's spin sense
    int32_t frame;
    int32_t sprite_u;
    int32_t sprite_v;
    int32_t sprite_w;
    int32_t sprite_h;
    int32_t alpha;
    int32_t angle;
    int32_t aux;  // the spark's direction, the digit's glyph
    double speed;
};

void clear_effects();
void spawn_effect(int32_t kind, double x, double y, double vx, double vy, int32_t param, int32_t angle);
void update_effects();

}  // namespace vorlank
