// The player character: one frame of control, movement and attacks, and the stage reset.
#include "world/player/player.h"

#include <cmath>

#include "core/scene.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/platform_state.h"
#include "world/effects/effects.h"
#include "world/player/attack_boxes.h"
#include "world/player/player_damage.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {

namespace {

// Each update counts button holds, settles death, stage clears and automatic flight through the
// player_damage steps, then runs control and the stage move, and last picks the sprite frame. The
// steps pass their results on through the shared player state, so their order matters. Slash and
// dive boxes are spawned after the move, at the player's new position, while the special's box is
// spawned during control. Hearts that the move sets to 0 start the death at the next update.
constexpr double START_X = -160;
constexpr double START_Y = 160;
constexpr double START_VX = -8;
constexpr double START_VY = -4;
constexpr int32_t START_AUTOPILOT_TIMER = 30;
constexpr int32_t START_SPRING_FRAMES = 45;

constexpr double GROUND_FRICTION = 0.2;
constexpr double GROUND_STEER = 0.4;
constexpr double AIR_STEER = 0.16;
constexpr double WALK_SPEED_MAX = 2.4;
constexpr double GRAVITY = 0.24;
constexpr double FLAP_GRAVITY = 0.12;
constexpr double FLAP_FALL_MAX = 3.6;
constexpr double JUMP_VY = -4.8;
constexpr double FLAP_KICK = -2.4;
constexpr double FLAP_VX_MAX = 0.8;
constexpr double SLASH_OUT_OF_FLAP_VY = -1.2;
constexpr double DIVE_START_VY = -2.0;
constexpr double DIVE_GRAVITY = 0.4;
constexpr double DIVE_BOUNCE_VY = -2.4;
constexpr int32_t DIVE_SHAKE = 15;
constexpr double SPEED_MAX = 16;
constexpr double LANDING_DUST_VY = 1.2;
constexpr double VIEW_HALF_WIDTH = 160;
constexpr double VIEW_TOP = 120;
constexpr double FALL_LIMIT = 140;  // below the camera centre: lost

constexpr int32_t SLASH_FRAMES = 12;
constexpr int32_t AIR_SLASH_TIMER_MAX = 15;
constexpr int32_t AIR_SLASH_LANDING_END = 12;
// Must stay above DIVE_BOX_TIMER: the timer rests at this value for the remainder of the dive, and
// resting at 1 would spawn a new box every frame.
constexpr int32_t DIVE_TIMER_MAX = 2;
constexpr int32_t SPECIAL_FRAMES = 15;
constexpr int32_t ATTACK_BOX_TIMER = 9;  // slash and air slash boxes appear here
constexpr int32_t ATTACK_SOUND_TIMER = 6;
constexpr int32_t DIVE_BOX_TIMER = 1;
constexpr int32_t SPECIAL_HOLD = 20;
constexpr int32_t SPECIAL_GAUGE_MIN = 3;
constexpr int32_t GAUGE_PER_SPECIAL_SIZE = 3;

constexpr int32_t SLASH_REACH = 28;
constexpr int32_t AIR_SLASH_REACH = 12;
constexpr int32_t AIR_SLASH_RISE = 8;
constexpr int32_t DUST_DROP = 8;  // the feet, below the centre
constexpr int32_t DUST_SPREAD = 4;
constexpr double DUST_RISE = -0.05;
constexpr double DIVE_DUST_SPEED = 0.4;
constexpr double LANDING_DUST_SPEED = 0.8;
constexpr double STEP_DUST_SPEED = 0.1;
constexpr int32_t WALK_POSE_FRAMES = 6;
constexpr int32_t FLAP_EARLY_FRAMES = 6;
constexpr int32_t WALK_CYCLE = 12;
// Stays below WALK_CYCLE because walking continues from this counter after a landing. From 11 the
// next step reaches 12 and wraps to 0; starting from 12 it would step over the equality test that
// wraps it.
constexpr int32_t FLAP_COUNTER_MAX = 11;

constexpr int32_t SOUND_SLASH = 0;
constexpr int32_t SOUND_STEP = 4;
constexpr int32_t SOUND_FLAP = 10;

constexpr int32_t FRAME_STANDING = 0;
constexpr int32_t FRAME_WALK_FIRST = 1;
constexpr int32_t FRAME_RISING = 3;
constexpr int32_t FRAME_FALLING = 4;
constexpr int32_t FRAME_FLAP_EARLY = 6;  // 6 for the first frames, then 5
constexpr int32_t FRAME_FLYING = 5;
constexpr int32_t FRAME_DIVE = 15;
constexpr int32_t FRAME_SPECIAL = 16;

// Maps facing 0 to -1 (left) and facing 1 to +1 (right).
int32_t direction(int32_t facing) { return 2 * facing - 1; }

// True only in the first frame of a press, when the count goes from -1 to 0.
bool pressed(int32_t button) { return player.button_hold[button] == 0; }
bool held(int32_t button) { return player.button_hold[button] >= 0; }

void cap_magnitude(double& v, double limit) {
    if (std::fabs(v) > limit) v = sign_of(v) * limit;
}

// Builds the player's own hold counts: -1 while released, 0 in the first held frame, then one more
// per frame. It runs once per update, before anything calls pressed or held, so all steps of a
// frame see the same press.
void count_buttons() {
    for (int32_t i = 0; i < PLAYER_BUTTONS; ++i) {
        if (buttons[i].hold < 0) {
            player.button_hold[i] = -1;
        } else {
            player.button_hold[i] += 1;
        }
        // The cap keeps a very long hold from overflowing; a capped count stays far above 0 and so
        // never looks like a new press.
        if (player.button_hold[i] > BUTTON_HOLD_MAX) player.button_hold[i] = BUTTON_HOLD_MAX;
    }
}

// Left and right held together cancel out: -1 + 1 gives 0.
int32_t steering_direction() {
    int32_t d = 0;
    if (held(BUTTON_LEFT)) d = -1;
    if (held(BUTTON_RIGHT)) d += 1;
    return d;
}

void apply_caps() {
    if (player.hearts > HEARTS_MAX) player.hearts = HEARTS_MAX;
    if (player.gauge > GAUGE_MAX) player.gauge = GAUGE_MAX;
    if (player.hearts == HEARTS_MAX) player.heart_drop_counter = 0;
}

// Below one friction step the speed is set to 0, since subtracting 0.2 from 0.1 would push the
// player backwards. Running before steer, it leaves a net gain of 0.2 per walking frame: 0.4, 0.6,
// 0.8 and so on up to 2.4.
void apply_ground_friction() {
    if (player.airborne != 0) return;
    if (std::fabs(player.vx) < GROUND_FRICTION) {
        player.vx = 0;
    } else {
        player.vx -= sign_of(player.vx) * GROUND_FRICTION;
    }
}

// An air slash can still be steered; a ground slash, dive or special cannot, so a ground slash
// slides to a stop under friction. The cap also applies with no direction held, cutting any faster
// sideways speed to 2.4 at once.
void steer(int32_t d) {
    const bool free_to_steer = player.action == ACTION_NONE || player.action == ACTION_AIR_SLASH;
    if (!free_to_steer || player.hurt_timer != 0) return;
    player.vx += d * (player.airborne == 0 ? GROUND_STEER : AIR_STEER);
    cap_magnitude(player.vx, WALK_SPEED_MAX);
}

void turn(int32_t d) {
    // Maps d = -1 to facing 0 and d = 1 to facing 1. Facing is locked during every action, so an
    // air slash may drift backwards without turning.
    if (player.action == ACTION_NONE && d != 0) player.facing = (d + 1) / 2;
}

void apply_gravity() {
    if (player.flapping == 0) {
        player.vy += GRAVITY;
    } else {
        player.vy += FLAP_GRAVITY;
        if (player.vy > FLAP_FALL_MAX) player.vy = FLAP_FALL_MAX;
    }
}

// Overwrites vy after gravity, so the first frame rises at the full -4.8. airborne stays 0 until
// the move, which keeps the same press from also triggering flap.
void jump() {
    if (player.airborne == 0 && pressed(BUTTON_JUMP) && player.hurt_timer == 0) player.vy = JUMP_VY;
}

void flap() {
    // An air slash can be cancelled only from timer 9 on. flap runs before the timer advances, so
    // a 9 seen here means the previous frame has already spawned the slash's box.
    const bool free_to_flap =
        player.action == ACTION_NONE || (player.action == ACTION_AIR_SLASH && player.action_timer >= ATTACK_BOX_TIMER);
    if (player.airborne != 1 || !pressed(BUTTON_JUMP) || player.hurt_timer != 0 || !free_to_flap) {
        return;
    }
    player.action = ACTION_NONE;
    player.flapping = 1;
    request_sound(SOUND_FLAP, player_pan());
    // A flap kicks upward but never adds to a fast rise, and only stops a fast fall.
    player.vy += FLAP_KICK;
    // With a kick of -2.4, a rise of -3 becomes -5.4 and is held to -2.4; a fall of 1 becomes
    // -1.4; a fall of 5 becomes 2.6 and is stopped at 0.
    if (player.vy < FLAP_KICK) player.vy = FLAP_KICK;
    if (player.vy > 0) player.vy = 0;
    cap_magnitude(player.vx, FLAP_VX_MAX);
    player.anim_counter = 0;
}

// Runs in the update after the one whose move touched ground. The five puffs start 8 pixels left
// to 8 right of the centre, moving outward at up to 0.8, and the middle one has no sideways speed.
void land_dive() {
    for (int32_t i = -2; i <= 2; ++i) {
        spawn_effect(EFFECT_DUST, player.x + DUST_SPREAD * i, player.y + DUST_DROP, DIVE_DUST_SPEED * i, DUST_RISE,
                     FLIP_X, 0);
    }
    camera.shake = DIVE_SHAKE;
    player.action = ACTION_NONE;
    player.vy = DIVE_BOUNCE_VY;
}

// Runs before fire_special and start_action, so a newly started action is shown once with timer 0.
// An action that ends here leaves start_action free to begin another in the same frame.
void advance_action_timer() {
    switch (player.action) {
        case ACTION_SLASH:
            player.action_timer += 1;
            if (player.action_timer == SLASH_FRAMES) player.action = ACTION_NONE;
            break;
        case ACTION_AIR_SLASH:
            player.action_timer += 1;
            // The timer rests above ATTACK_BOX_TIMER, so a long fall spawns the box only once.
            if (player.action_timer > AIR_SLASH_TIMER_MAX) {
                player.action_timer = AIR_SLASH_TIMER_MAX;
            }
            // In the air the air slash lasts until landing or a flap.
            if (player.action_timer >= AIR_SLASH_LANDING_END && player.airborne == 0) {
                player.action = ACTION_NONE;
            }
            break;
        case ACTION_DIVE:
            player.action_timer += 1;
            if (player.action_timer > DIVE_TIMER_MAX) player.action_timer = DIVE_TIMER_MAX;
            // Adds to the normal gravity already applied this frame, for 0.64 per frame in total.
            player.vy += DIVE_GRAVITY;
            if (player.airborne == 0) land_dive();
            break;
        case ACTION_SPECIAL:
            player.action_timer += 1;
            if (player.action_timer >= SPECIAL_FRAMES) player.action = ACTION_NONE;
            break;
        default: break;
    }
}

// The hold count equals 20 for a single frame. If the player is stunned, holds down or lacks gauge
// in that frame, the button must be released and held again.
void fire_special() {
    // Interrupts whatever action runs: the hold counter, not the action, decides.
    if (player.hurt_timer != 0 || player.button_hold[BUTTON_ATTACK] != SPECIAL_HOLD || held(BUTTON_DOWN) ||
        player.gauge < SPECIAL_GAUGE_MIN) {
        return;
    }
    // Gauge 3 to 5 gives the first size, 6 to 8 the second and 9 the third. The remainder is kept,
    // so a gauge of 8 fires the second size and leaves 2. apply_caps has already limited the gauge
    // to 9, which bounds the kind.
    const int32_t kind = ATTACK_SPECIAL_S - 1 + player.gauge / GAUGE_PER_SPECIAL_SIZE;
    spawn_attack_box(kind, player.x, player.y, player.facing);
    player.gauge = player.gauge % GAUGE_PER_SPECIAL_SIZE;
    player.action = ACTION_SPECIAL;
    player.action_timer = 0;
    player.flapping = 0;
}

void start_action() {
    if (player.action != ACTION_NONE || player.hurt_timer != 0) return;
    if (pressed(BUTTON_ATTACK) && !held(BUTTON_DOWN)) {
        // airborne still describes the previous move, so attack pressed together with a jump from
        // the ground starts the ground slash.
        player.action = player.airborne == 1 ? ACTION_AIR_SLASH : ACTION_SLASH;
        player.action_timer = 0;
        // Also covers jump and attack pressed together in the air: flap has just run, and its kick
        // is replaced by this smaller rise.
        if (player.flapping == 1) {
            player.flapping = 0;
            player.vy = SLASH_OUT_OF_FLAP_VY;
        }
    }
    // With down held on the ground nothing starts.
    if (pressed(BUTTON_ATTACK) && held(BUTTON_DOWN) && player.airborne == 1) {
        player.action = ACTION_DIVE;
        player.action_timer = 0;
        player.flapping = 0;
        player.vx = 0;
        // The dive hops before it drops: vy runs -2.0, -1.36, -0.72, -0.08, then 0.56.
        player.vy = DIVE_START_VY;
    }
}

void spawn_landing_dust(double vy_before_move) {
    if (player.airborne != 0 || vy_before_move < LANDING_DUST_VY) return;
    spawn_effect(EFFECT_DUST, player.x - DUST_SPREAD, player.y + DUST_DROP, -LANDING_DUST_SPEED, DUST_RISE, FLIP_X, 0);
    spawn_effect(EFFECT_DUST, player.x + DUST_SPREAD, player.y + DUST_DROP, LANDING_DUST_SPEED, DUST_RISE, 0, 0);
}

// Holds the player's centre within 160 pixels of the camera and makes it at least keep pace with
// the scrolling edge. With the camera at 500, an x of 335 becomes 340.
void clamp_to_view_sides(int32_t move_result) {
    // A stage object on the far side of the player and the edge pushing: crushed.
    if (player.x < camera.x - VIEW_HALF_WIDTH) {
        if (player.vx < camera.vx) player.vx = camera.vx;
        player.x = camera.x - VIEW_HALF_WIDTH;
        if ((move_result & MOVE_WALL_RIGHT) != 0) player.hearts = 0;
    }
    if (player.x > camera.x + VIEW_HALF_WIDTH) {
        if (player.vx > camera.vx) player.vx = camera.vx;
        player.x = camera.x + VIEW_HALF_WIDTH;
        if ((move_result & MOVE_WALL_LEFT) != 0) player.hearts = 0;
    }
}

// The top only blocks, while the bottom kills once the centre is more than 140 below the camera,
// when the whole box is already past 120.
void clamp_to_view_top_and_bottom() {
    if (player.y < camera.y - VIEW_TOP) {
        if (player.vy < camera.vy) player.vy = camera.vy;
        player.y = camera.y - VIEW_TOP;
    }
    if (player.y > camera.y + FALL_LIMIT) player.hearts = 0;
}

void move_against_stage() {
    // Saved before the move so the landing dust is judged by the speed of the fall going in.
    const double vy_before_move = player.vy;
    const int32_t result = move_box(player.x, player.y, player.vx, player.vy, PLAYER_HALF_WIDTH, PLAYER_HALF_HEIGHT);
    player.airborne = (result & MOVE_AIRBORNE) != 0 ? 1 : 0;
    spawn_landing_dust(vy_before_move);
    clamp_to_view_sides(result);
    clamp_to_view_top_and_bottom();
    if (player.airborne == 0) player.flapping = 0;
}

// Until the move, airborne is what the previous frame's move left.
void control_and_move(int32_t d) {
    update_hurt_timers();
    apply_ground_friction();
    steer(d);
    turn(d);
    apply_gravity();
    jump();
    flap();
    advance_action_timer();
    fire_special();
    start_action();
    cap_magnitude(player.vx, SPEED_MAX);
    cap_magnitude(player.vy, SPEED_MAX);
    move_against_stage();
}

// Frame 10 begins at timer 6 with the sound, and frame 11 at timer 9 with the attack box.
int32_t slash_frame(int32_t timer) {
    if (timer <= 3) return 8;
    if (timer <= 5) return 9;
    if (timer <= 8) return 10;
    return 11;
}

int32_t air_slash_frame(int32_t timer) {
    if (timer <= 3) return 12;
    if (timer <= 5) return 13;
    return 14;
}

void show_slash() {
    if (player.action_timer == ATTACK_BOX_TIMER) {
        spawn_attack_box(ATTACK_SLASH, player.x + direction(player.facing) * SLASH_REACH, player.y, player.facing);
    }
    if (player.action_timer == ATTACK_SOUND_TIMER) request_sound(SOUND_SLASH, player_pan());
    player.sprite_frame = slash_frame(player.action_timer);
}

void show_air_slash() {
    if (player.action_timer == ATTACK_BOX_TIMER) {
        spawn_attack_box(ATTACK_AIR_SLASH, player.x + direction(player.facing) * AIR_SLASH_REACH,
                         player.y - AIR_SLASH_RISE, player.facing);
    }
    if (player.action_timer == ATTACK_SOUND_TIMER) request_sound(SOUND_SLASH, player_pan());
    player.sprite_frame = air_slash_frame(player.action_timer);
}

void show_dive() {
    // The box's own update moves it under the player before any enemy sees it.
    if (player.action_timer == DIVE_BOX_TIMER) {
        spawn_attack_box(ATTACK_DIVE, player.x, player.y, player.facing);
    }
    player.sprite_frame = FRAME_DIVE;
}

// Goes by the held direction, not the speed, so a player sliding to a stop already shows the
// standing frame. Dust and step sound come in the second walking frame and then every 12 frames.
void show_on_ground(int32_t d) {
    if (d == 0) {
        player.sprite_frame = FRAME_STANDING;
        player.anim_counter = 0;
        return;
    }
    if (player.anim_counter == 1) {
        // Kicked up behind the feet, mirrored when facing left.
        spawn_effect(EFFECT_DUST, player.x - DUST_SPREAD * d, player.y + DUST_DROP, -STEP_DUST_SPEED * d, DUST_RISE,
                     1 - player.facing, 0);
        request_sound(SOUND_STEP, player_pan());
    }
    // Counter 0 shows the second pose, 1..6 the first, 7..11 the second.
    const int32_t pose = ((player.anim_counter + WALK_CYCLE - 1) % WALK_CYCLE) / WALK_POSE_FRAMES;
    player.sprite_frame = FRAME_WALK_FIRST + pose;
    player.anim_counter += 1;
    if (player.anim_counter == WALK_CYCLE) player.anim_counter = 0;
}

void show_in_air() {
    if (player.flapping == 0) {
        player.sprite_frame = player.vy < 0 ? FRAME_RISING : FRAME_FALLING;
        player.anim_counter = 0;
        return;
    }
    player.anim_counter += 1;
    // Without the cap, a count of 12 would give 6 - 2 = 4, the falling frame. Counts 1 to 5 show
    // frame 6, and 6 to 11 show frame 5.
    if (player.anim_counter > FLAP_COUNTER_MAX) player.anim_counter = FLAP_COUNTER_MAX;
    player.sprite_frame = FRAME_FLAP_EARLY - player.anim_counter / FLAP_EARLY_FRAMES;
}

// Flight overrides stun, stun overrides actions, and actions override the walking and air poses.
void show_frame_and_spawn_attacks(int32_t d) {
    if (player.autopilot == AUTOPILOT_FLYING) {
        player.sprite_frame = FRAME_FLYING;
        return;
    }
    if (player.hurt_timer != 0) {
        player.sprite_frame = FRAME_HURT;
        return;
    }
    switch (player.action) {
        case ACTION_SLASH: show_slash(); break;
        case ACTION_AIR_SLASH: show_air_slash(); break;
        case ACTION_DIVE: show_dive(); break;
        case ACTION_SPECIAL: player.sprite_frame = FRAME_SPECIAL; break;
        default:
            if (player.airborne == 0) {
                show_on_ground(d);
            } else {
                show_in_air();
            }
            break;
    }
}

// vulnerable is set first so that flight here, or the stun timers later, can clear it again. The
// stage clear precedes the wave bonus, which needs the autopilot off, and arming precedes flight,
// so the burst moves the player in the frame it fires.
void update_alive_frame() {
    player.vulnerable = 1;
    try_end_of_stage_clear();
    update_clear_timer();
    test_stage_exit();
    advance_stage_when_wiped();
    try_wave_bonus();
    update_arming();
    update_automatic_flight();
}

}  // namespace

// Leaves hearts untouched, so they carry over between stages. action is not written either; the
// first flight frame sets it to ACTION_NONE.
void reset_player_for_stage() {
    for (int32_t& hold : player.button_hold) hold = -1;
    player.x = START_X;
    player.y = START_Y;
    player.vx = START_VX;
    player.vy = START_VY;
    player.sprite_frame = 0;
    player.anim_counter = 0;
    player.facing = 1;
    player.airborne = 1;
    player.flapping = 0;
    player.autopilot = AUTOPILOT_FLYING;
    player.autopilot_timer = START_AUTOPILOT_TIMER;
    player.autopilot_has_target = 0;
    // Keeps the entry flight on the spring pull until this count reaches 0; only then can it home
    // in and hand over control.
    player.autopilot_spring_frames = START_SPRING_FRAMES;
    player.gauge = 0;
    player.hurt_timer = 0;
    player.invulnerable_timer = 0;
    player.vulnerable = 0;
    player.dead = 0;
    player.stage_cleared = 0;
    player.death_timer = 0;
    player.clear_timer = 0;
    player.spin = 0;
    player.heart_drop_counter = 0;
}

void update_player() {
    count_buttons();
    const int32_t d = steering_direction();
    apply_caps();
    start_death_if_out_of_hearts();
    if (player.dead == 1) {
        update_dead_frame();
        return;
    }
    update_alive_frame();
    // Tested after update_alive_frame, so when the flight ends there, control and the stage move
    // already run in that frame.
    if (player.autopilot != AUTOPILOT_FLYING) control_and_move(d);
    show_frame_and_spawn_attacks(d);
}

}  // namespace vorlank
