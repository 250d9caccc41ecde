// Effects: spawning, and the per-frame motion, animation and fading of every kind.
#include "world/effects/effects.h"

#include "platform/draw.h"
#include "platform/random.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t OPAQUE = 255;
constexpr int32_t EFFECT_KINDS = 15;

constexpr double DUST_FRICTION = 0.06;
constexpr int32_t DUST_FRAME_AGE = 5;
constexpr int32_t DUST_LAST_ANIMATED_AGE = 20;
constexpr int32_t DUST_LAST_FRAME = 3;
constexpr int32_t SPARK_SPIN = 6;
constexpr double SPARK_SLOWDOWN = 0.96;
constexpr int32_t STAR_CLOSING_STEPS = 15;  // the autopilot timer value at which stars meet
constexpr double STAR_CLOSING_PITCH = 24;   // pixels per timer step, per axis
constexpr double STAR_FALL_GRAVITY = 0.24;
constexpr int32_t STAR_SPIN = 8;
constexpr int32_t DIGIT_FADE_AGE = 30;
constexpr int32_t DIGIT_GLYPH_W = 16;
constexpr int32_t DIGIT_GLYPH_H = 24;
constexpr int32_t DIGIT_GLYPHS_PER_ROW = 8;
constexpr int32_t DIGIT_FIRST_ROW_V = 208;
constexpr int32_t DIGIT_BLINK_ROW_GAP = 48;  // the second glyph set sits two rows lower
constexpr int32_t TRAIL_FRAMES = 2;

struct EffectKind {
    int32_t u, v, w, h;  // frame 0's source rectangle in the effect texture
    int32_t alpha_step;
};

// One row per kind number; kinds without a row (0, 8) have no picture and no fading.
constexpr EffectKind EFFECT_KIND_TABLE[EFFECT_KINDS] = {
    {0, 0, 0, 0, 0},       // 0 free
    {0, 0, 8, 8, 6},       // 1 EFFECT_DUST
    {0, 8, 32, 32, 16},    // 2 EFFECT_SLASH
    {0, 40, 16, 16, 8},    // 3 EFFECT_SPARK
    {32, 8, 32, 32, 16},   // 4 EFFECT_AIR_SLASH
    {0, 56, 32, 32, 16},   // 5 EFFECT_TRAIL_S
    {0, 88, 48, 48, 16},   // 6 EFFECT_TRAIL_M
    {0, 136, 64, 64, 16},  // 7 EFFECT_TRAIL_L
    {0, 0, 0, 0, 0},       // 8 unused
    {16, 40, 16, 16, 6},   // 9 EFFECT_BONUS_STAR (fades only while falling)
    {64, 0, 8, 8, 8},      // 10 EFFECT_SPARKLE
    {64, 8, 16, 16, 16},   // 11 EFFECT_APPEAR_1
    {80, 8, 16, 16, 16},   // 12 EFFECT_APPEAR_2
    {96, 8, 16, 16, 16},   // 13 EFFECT_APPEAR_3
    {0, 208, 16, 24, 8},   // 14 EFFECT_DIGIT (fades from DIGIT_FADE_AGE; source by glyph)
};

const EffectKind& kind_row(int32_t kind) {
    if (kind < 0 || kind >= EFFECT_KINDS) return EFFECT_KIND_TABLE[0];
    return EFFECT_KIND_TABLE[kind];
}

// The angle tables hold one turn; a direction from outside that range is the same
// direction one or more turns away.
int32_t table_angle(int32_t angle) { return (angle % ANGLE_STEPS + ANGLE_STEPS) % ANGLE_STEPS; }

int32_t wrap_turn(int32_t angle) {
    if (angle < 0) return angle + ANGLE_STEPS;
    if (angle >= ANGLE_STEPS) return angle - ANGLE_STEPS;
    return angle;
}

void set_spark_velocity(Effect& effect) {
    const int32_t speed = static_cast<int32_t>(effect.speed);
    effect.vx = cos_scaled(table_angle(effect.aux), speed);
    effect.vy = sin_scaled(table_angle(effect.aux), speed);
}

void set_digit_glyph(Effect& effect) {
    effect.sprite_u = DIGIT_GLYPH_W * (effect.aux % DIGIT_GLYPHS_PER_ROW);
    effect.sprite_v = DIGIT_FIRST_ROW_V + DIGIT_BLINK_ROW_GAP * ((effect.age / 2) % 2) +
                      DIGIT_GLYPH_H * (effect.aux / DIGIT_GLYPHS_PER_ROW);
}

// The slot is freed at once, but the rest of this update still runs on it.
void fade(Effect& effect, int32_t step) {
    effect.alpha -= step;
    if (effect.alpha <= 0) effect.kind = 0;
}

void update_dust(Effect& effect) {
    effect.vx -= sign_of(effect.vx) * DUST_FRICTION;
    if (effect.vx > -DUST_FRICTION && effect.vx < DUST_FRICTION) effect.vx = 0;
    fade(effect, kind_row(EFFECT_DUST).alpha_step);
    effect.frame = effect.age < DUST_LAST_ANIMATED_AGE ? effect.age / DUST_FRAME_AGE : DUST_LAST_FRAME;
}

// The velocity is recomputed before the speed drops, so it lags the speed by one update.
void update_spark(Effect& effect) {
    effect.angle = wrap_turn(effect.angle + (2 * effect.param - 1) * SPARK_SPIN);
    fade(effect, kind_row(EFFECT_SPARK).alpha_step);
    set_spark_velocity(effect);
    effect.speed *= SPARK_SLOWDOWN;
}

double star_pinned_position(double player_position, double position) {
    return player_position -
           sign_of(player_position - position) * (STAR_CLOSING_STEPS - player.autopilot_timer) * STAR_CLOSING_PITCH;
}

// Until the player takes off, a star keeps its quadrant and closes in with the timer.
void update_bonus_star(Effect& effect) {
    if (player.autopilot < AUTOPILOT_FLYING) {
        effect.x = star_pinned_position(player.x, effect.x);
        effect.y = star_pinned_position(player.y, effect.y);
    } else {
        effect.vy += STAR_FALL_GRAVITY;
        fade(effect, kind_row(EFFECT_BONUS_STAR).alpha_step);
    }
    effect.frame = (effect.age / 2) % 2;
    effect.angle = wrap_turn(effect.angle + STAR_SPIN);
}

void update_digit(Effect& effect) {
    if (effect.age >= DIGIT_FADE_AGE) fade(effect, kind_row(EFFECT_DIGIT).alpha_step);
    set_digit_glyph(effect);
}

void update_plain(Effect& effect, int32_t frame) {
    fade(effect, kind_row(effect.kind).alpha_step);
    effect.frame = frame;
}

void update_effect(Effect& effect) {
    effect.x += effect.vx;
    effect.y += effect.vy;
    switch (effect.kind) {
        case EFFECT_DUST: update_dust(effect); break;
        case EFFECT_SPARK: update_spark(effect); break;
        case EFFECT_BONUS_STAR: update_bonus_star(effect); break;
        case EFFECT_DIGIT: update_digit(effect); break;
        case EFFECT_SLASH:
        case EFFECT_AIR_SLASH:
        case EFFECT_APPEAR_1:
        case EFFECT_APPEAR_2:
        case EFFECT_APPEAR_3: update_plain(effect, 0); break;
        case EFFECT_TRAIL_S:
        case EFFECT_TRAIL_M:
        case EFFECT_TRAIL_L: update_plain(effect, effect.age % TRAIL_FRAMES); break;
        case EFFECT_SPARKLE: update_plain(effect, (effect.age / 2) % 2); break;
        default: break;
    }
    effect.age += 1;
}

}  // namespace

void clear_effects() {
    for (Effect& effect : effects) effect.kind = 0;
    effect_cursor = 0;
}

void spawn_effect(int32_t kind, double x, double y, double vx, double vy, int32_t param, int32_t angle) {
    Effect& effect = effects[effect_cursor];
    if (effect.kind == 0) {
        const EffectKind& row = kind_row(kind);
        effect = Effect{};
        effect.kind = kind;
        effect.x = x;
        effect.y = y;
        effect.vx = vx;
        effect.vy = vy;
        effect.param = param;
        effect.angle = angle;
        effect.alpha = OPAQUE;
        effect.sprite_u = row.u;
        effect.sprite_v = row.v;
        effect.sprite_w = row.w;
        effect.sprite_h = row.h;
        if (kind == EFFECT_SPARK) {
            // A spark's velocity arguments carry its direction and speed instead.
            effect.aux = static_cast<int32_t>(vx);
            effect.speed = vy;
            set_spark_velocity(effect);
        } else if (kind == EFFECT_TRAIL_S || kind == EFFECT_TRAIL_M || kind == EFFECT_TRAIL_L) {
            effect.angle = random_int() % ANGLE_STEPS;
        } else if (kind == EFFECT_DIGIT) {
            effect.aux = param;
            effect.param = 0;  // a digit is never mirrored
            set_digit_glyph(effect);
        }
    }
    effect_cursor = (effect_cursor + 1) % EFFECT_SLOTS;
}

void update_effects() {
    for (Effect& effect : effects) {
        if (effect.kind > 0) update_effect(effect);
    }
}

}  // namespace vorlank
