// Attack boxes: spawned by the player's actions, tested by the enemy update, moved and
// ended here once per world update.
#include "world/player/attack_boxes.h"

#include "core/scene.h"
#include "world/effects/effects.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

constexpr int32_t SPECIAL_SOUND = 12;
constexpr int32_t SPECIAL_SOUND_EVERY = 3;
constexpr int32_t SPECIAL_TRAIL_EVERY = 2;
constexpr double SLASH_EFFECT_SPEED = 0.4;
constexpr int32_t AIR_SLASH_REACH = 12;  // in front of the player once the box sticks
constexpr int32_t AIR_SLASH_DROP = 12;   // below the player's centre
constexpr int32_t AIR_SLASH_STUCK_HALF = 24;
constexpr int32_t DIVE_DROP = 12;
constexpr int32_t DIVE_LANDED_HALF_WIDTH = 48;
// Specials fly until their centre leaves this area around the camera centre.
constexpr double SPECIAL_RANGE_X = 320;
constexpr double SPECIAL_RANGE_Y = 240;

constexpr int32_t ATTACK_KINDS = 8;  // 0 (empty) to ATTACK_SPECIAL_L

struct BoxShape {
    int32_t half_width;
    int32_t half_height;
    int32_t speed;  // pixels per frame in the facing direction
};

// Indexed by kind; kind 3 is not used.
constexpr BoxShape BOX_SHAPES[ATTACK_KINDS] = {
    {0, 0, 0},    // 0 empty
    {32, 24, 0},  // 1 slash
    {24, 32, 0},  // 2 air slash, at its spawn position
    {0, 0, 0},    // 3 unused
    {16, 32, 0},  // 4 dive
    {16, 16, 4},  // 5 special, small
    {24, 24, 3},  // 6 special, medium
    {32, 32, 2},  // 7 special, large
};

int32_t direction(int32_t facing) { return 2 * facing - 1; }

void update_slash(AttackBox& box) {
    // Lives through exactly one enemy update, then leaves its visible trace.
    if (box.age >= 1) {
        spawn_effect(EFFECT_SLASH, box.x, box.y, direction(box.facing) * SLASH_EFFECT_SPEED, 0, box.facing, 0);
        box.kind = ATTACK_EXPIRED;
    }
}

void update_air_slash(AttackBox& box) {
    if (box.age == 0) {
        spawn_effect(EFFECT_AIR_SLASH, box.x, box.y, 0, 0, box.facing, 0);
    } else {
        box.x = player.x + direction(player.facing) * AIR_SLASH_REACH;
        box.y = player.y + AIR_SLASH_DROP;
        box.half_width = AIR_SLASH_STUCK_HALF;
        box.half_height = AIR_SLASH_STUCK_HALF;
    }
    if (player.action != ACTION_AIR_SLASH) box.kind = ATTACK_EXPIRED;
}

void update_dive(AttackBox& box) {
    box.x = player.x;
    box.y = player.y + DIVE_DROP;
    if (player.airborne == 0) box.half_width = DIVE_LANDED_HALF_WIDTH;
    if (player.action != ACTION_DIVE) box.kind = ATTACK_EXPIRED;
}

void update_special(AttackBox& box) {
    if (box.age % SPECIAL_SOUND_EVERY == 0) {
        request_sound(SPECIAL_SOUND, pan_offset_of(box.x));
    }
    // The trail effects share their kind numbers with the special boxes.
    if (box.age % SPECIAL_TRAIL_EVERY == 0) {
        spawn_effect(box.kind, box.x, box.y, 0, 0, box.facing, 0);
    }
    if (box.x < camera.x - SPECIAL_RANGE_X || box.x > camera.x + SPECIAL_RANGE_X ||
        box.y < camera.y - SPECIAL_RANGE_Y || box.y > camera.y + SPECIAL_RANGE_Y) {
        box.kind = ATTACK_EXPIRED;
    }
}

void update_box(AttackBox& box) {
    box.x += box.vx;
    box.y += box.vy;
    switch (box.kind) {
        case ATTACK_SLASH: update_slash(box); break;
        case ATTACK_AIR_SLASH: update_air_slash(box); break;
        case ATTACK_DIVE: update_dive(box); break;
        case ATTACK_SPECIAL_S:
        case ATTACK_SPECIAL_M:
        case ATTACK_SPECIAL_L: update_special(box); break;
        default: break;
    }
    box.age += 1;
}

}  // namespace

void clear_attack_boxes() {
    for (AttackBox& box : attack_boxes) box.kind = 0;
    attack_box_cursor = 0;
}

void spawn_attack_box(int32_t kind, double x, double y, int32_t facing) {
    // Overwrites whatever the cursor points at: with the table full, the newest box
    // replaces the oldest.
    const bool known = kind >= 0 && kind < ATTACK_KINDS;
    const BoxShape shape = known ? BOX_SHAPES[kind] : BoxShape{0, 0, 0};
    AttackBox& box = attack_boxes[attack_box_cursor];
    box.kind = kind;
    box.age = 0;
    box.x = x;
    box.y = y;
    box.vx = direction(facing) * shape.speed;
    box.vy = 0;
    box.facing = facing;
    box.half_width = shape.half_width;
    box.half_height = shape.half_height;
    box.hits = 0;
    attack_box_cursor = (attack_box_cursor + 1) % ATTACK_BOX_SLOTS;
}

void update_attack_boxes() {
    for (AttackBox& box : attack_boxes) {
        if (box.kind > 0) update_box(box);
    }
}

}  // namespace vorlank
