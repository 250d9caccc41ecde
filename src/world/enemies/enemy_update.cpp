// The per-frame enemy update: fade-in, knock-out flight, movement, touching the player,
// hits by attack boxes with their score and combo, removal and counting.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "core/run_state.h"
#include "core/scene.h"
#include "platform/draw.h"
#include "platform/random.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/box_scan.h"
#include "world/stage/camera.h"
#include "world/stage/stage_objects.h"

namespace vorlank {

namespace {

constexpr int32_t APPEAR_STEP = 6;
constexpr int32_t APPEAR_DONE = 255;
constexpr int32_t APPEAR_SPARKLE_LEVELS = 60;  // appear effects only early in the fade
constexpr int32_t APPEAR_EFFECT_BASE = 10;     // kind 10 + appear_mode
constexpr int32_t APPEAR_JITTER_RANGE = 160;
constexpr int32_t APPEAR_JITTER_CENTRE = 80;
constexpr double APPEAR_JITTER_SCALE = 0.1;

constexpr double KNOCKED_OUT_GRAVITY = 0.4;
constexpr int32_t KNOCKED_OUT_SPIN = 16;
constexpr double KNOCKED_OUT_REACH_X = 320.0;
constexpr double DESPAWN_REACH_X = 240.0;
constexpr double DESPAWN_REACH_Y = 240.0;

constexpr int32_t TOUCH_MARGIN_X = 8;
constexpr int32_t TOUCH_MARGIN_Y = 12;
constexpr int32_t TOUCH_HURT_FRAMES = 15;
constexpr double TOUCH_THROW_VY = -2.4;
constexpr double TOUCH_THROW_VX = 1.2;
constexpr int32_t SOUND_TOUCH = 1;

constexpr int32_t HIT_SCORE_STEP = 250;
constexpr int32_t SPECIAL_BONUS_STEP = 100;
constexpr int32_t ORDINARY_ATTACK_MAX = 4;  // kinds above are the special attacks
constexpr int32_t COMBO_SHOWN_FROM = 2;
constexpr double COMBO_RAISE = 12.0;
constexpr double COMBO_DIGIT_SPREAD = 8.0;
constexpr int32_t SOUND_HIT_LARGE = 13;
constexpr int32_t SOUND_HIT = 6;
constexpr int32_t HIT_SPARKS = 6;
constexpr int32_t SPARK_SPEED_RANGE = 160;
constexpr int32_t SPARK_SPEED_CENTRE = 79;
constexpr double SPARK_SPEED_SCALE = 0.1;
constexpr int32_t SPARK_OFFSET = 4;
constexpr int32_t HEART_DROP_KNOCKOUTS = 7;
constexpr int32_t KNOCKOUT_SPREAD = 40;
constexpr int32_t KNOCKOUT_SPREAD_CENTRE = 19;
constexpr double KNOCKOUT_SPREAD_SCALE = 0.1;
constexpr double KNOCKOUT_VX = 4.0;
constexpr double KNOCKOUT_VY = -6.0;

int32_t direction_of(int32_t facing) { return 2 * facing - 1; }

void update_fading_in(Enemy& enemy) {
    live_enemy_count += 1;  // whatever counts_as_enemy says
    enemy.appear_level += APPEAR_STEP;
    enemy.alpha = enemy.appear_level;
    if (enemy.appear_level >= APPEAR_DONE) {
        enemy.appear_mode = 0;
        enemy.alpha = APPEAR_DONE;
    }
    if (enemy.appear_level < APPEAR_SPARKLE_LEVELS && (enemy.appear_level / APPEAR_STEP) % 2 == 1) {
        int32_t dy = random_int() % APPEAR_JITTER_RANGE - APPEAR_JITTER_CENTRE;
        int32_t dx = random_int() % APPEAR_JITTER_RANGE - APPEAR_JITTER_CENTRE;
        spawn_effect(APPEAR_EFFECT_BASE + enemy.appear_mode, enemy.x + dx * APPEAR_JITTER_SCALE,
                     enemy.y + dy * APPEAR_JITTER_SCALE, 0.0, 0.0, 0, 0);
    }
}

void update_knocked_out(Enemy& enemy) {
    enemy.x += enemy.vx;
    enemy.y += enemy.vy;
    enemy.vy += KNOCKED_OUT_GRAVITY;
    enemy.spin += -direction_of(enemy.facing) * KNOCKED_OUT_SPIN;
    if (enemy.spin < 0) enemy.spin += ANGLE_STEPS;
    if (enemy.spin >= ANGLE_STEPS) enemy.spin -= ANGLE_STEPS;
    if (enemy.x < camera.x - KNOCKED_OUT_REACH_X || enemy.x > camera.x + KNOCKED_OUT_REACH_X ||
        enemy.y < camera.y - DESPAWN_REACH_Y || enemy.y > camera.y + DESPAWN_REACH_Y) {
        enemy.type = 0;
    }
}

void touch_player(const Enemy& enemy) {
    PlayerState& p = player;
    if (p.vulnerable != 1) return;
    if (std::fabs(p.x - enemy.x) > enemy.half_width + TOUCH_MARGIN_X) return;
    if (std::fabs(p.y - enemy.y) > enemy.half_height + TOUCH_MARGIN_Y) return;
    request_sound(SOUND_TOUCH, pan_offset_of(p.x));
    // Never below 0: after the last heart goes to a fall or the view's edge the player
    // stays vulnerable until its death starts, and that start looks for hearts at 0.
    if (p.hearts > 0) p.hearts -= 1;
    p.hurt_timer = TOUCH_HURT_FRAMES;
    // Cleared here so that no later slot touches in the same frame.
    p.vulnerable = 0;
    p.facing = enemy.x > p.x ? 1 : 0;
    p.vy = TOUCH_THROW_VY;
    p.vx = -direction_of(p.facing) * TOUCH_THROW_VX;
}

// Set at the start of the enemy update: only update_effects and clear_effects free an
// effect slot, so a table full then stays full until the enemies are done.
bool effects_full = false;

void show_combo(int32_t hits, double mx, double my) {
    if (hits < COMBO_SHOWN_FROM) return;
    if (effects_full) {
        skip_effect_slots(hits < 10 ? 1 : 2);  // the digits' spawns would find no room
        return;
    }
    if (hits < 10) {
        spawn_effect(EFFECT_DIGIT, mx, my - COMBO_RAISE, 0.0, 0.0, hits, 0);
        return;
    }
    spawn_effect(EFFECT_DIGIT, mx - COMBO_DIGIT_SPREAD, my - COMBO_RAISE, 0.0, 0.0, hits / 10, 0);
    spawn_effect(EFFECT_DIGIT, mx + COMBO_DIGIT_SPREAD, my - COMBO_RAISE, 0.0, 0.0, hits % 10, 0);
}

void score_hit(AttackBox& box, double mx, double my) {
    if (box.hits < ATTACK_HITS_MAX) box.hits += 1;
    add_score(HIT_SCORE_STEP * (box.hits + 1));
    if (box.kind > ORDINARY_ATTACK_MAX) add_score((box.kind - ORDINARY_ATTACK_MAX) * SPECIAL_BONUS_STEP);
    show_combo(box.hits, mx, my);
}

constexpr int32_t SPARK_DRAWS = 4;  // random numbers each spark draws before its spawn
constexpr RandomJump HIT_SPARKS_DRAWS = random_jump(HIT_SPARKS * SPARK_DRAWS);

void spawn_hit_sparks(double mx, double my) {
    // A full effect table takes no sparks, but each would still have drawn its numbers:
    // in a crowd, most hits come with the table full.
    if (effects_full || next_effect_slots_taken(HIT_SPARKS)) {
        skip_random(HIT_SPARKS_DRAWS);
        skip_effect_slots(HIT_SPARKS);
        return;
    }
    for (int32_t i = 0; i < HIT_SPARKS; ++i) {
        int32_t a = random_int() % ANGLE_STEPS;
        int32_t s = random_int() % SPARK_SPEED_RANGE - SPARK_SPEED_CENTRE;
        int32_t p = random_int() % ANGLE_STEPS;
        int32_t q = random_int() % 2;
        // The spark reads its direction from vx and its speed from vy.
        spawn_effect(EFFECT_SPARK, mx + cos_scaled(a, SPARK_OFFSET), my + sin_scaled(a, SPARK_OFFSET), a,
                     s * SPARK_SPEED_SCALE, q, p);
    }
}

double knockout_spread() { return (random_int() % KNOCKOUT_SPREAD - KNOCKOUT_SPREAD_CENTRE) * KNOCKOUT_SPREAD_SCALE; }

void knock_out(Enemy& enemy, const AttackBox& box) {
    if (box.kind <= ORDINARY_ATTACK_MAX) player.heart_drop_counter += 1;
    if (player.heart_drop_counter >= HEART_DROP_KNOCKOUTS) {
        player.heart_drop_counter = 0;
        spawn_enemy(ENEMY_HEART_PICKUP, enemy.x, enemy.y, 0.0, 0.0, 0, 0);
    }
    enemy.facing = 1 - box.facing;  // faces back toward the attacker
    enemy.vx = direction_of(box.facing) * (knockout_spread() + KNOCKOUT_VX);
    enemy.vy = knockout_spread() + KNOCKOUT_VY;
    enemy.state = 1;
}

void apply_hit(Enemy& enemy, AttackBox& box) {
    double mx = (box.x + enemy.x) * 0.5;
    double my = (box.y + enemy.y) * 0.5;
    if (enemy.counts_as_enemy != 0) score_hit(box, mx, my);
    request_sound(enemy.horizontal_despawn == 0 ? SOUND_HIT_LARGE : SOUND_HIT, pan_offset_of(mx));
    if (box.kind <= ORDINARY_ATTACK_MAX) player.gauge += 1;
    spawn_hit_sparks(mx, my);
    enemy.hit_from = box.facing + 1;
    enemy.hit_points -= 1;
    if (enemy.hit_points <= 0) knock_out(enemy, box);
    hit_stop = HIT_STOP_FRAMES;
}

// The live attack boxes in columns for the vector pre-filter, laid out once per update:
// nothing moves, spawns or ends a box while the enemies are updated (a hit only counts
// on it), and every enemy tests all 256 slots.
static_assert(ATTACK_BOX_SLOTS == BOX_SCAN_SLOTS);
BoxColumns live_attack_boxes = empty_box_columns();
BoxMask ordinary_boxes;  // the live boxes of ordinary attacks

void lay_out_attack_boxes() {
    for (uint64_t& word : ordinary_boxes) word = 0;
    for (int32_t slot = 0; slot < ATTACK_BOX_SLOTS; ++slot) {
        const AttackBox& box = attack_boxes[slot];
        if (box.kind > 0 && box.kind <= ORDINARY_ATTACK_MAX) {
            ordinary_boxes[slot / BOX_SCAN_WORD] |= uint64_t{1} << (slot % BOX_SCAN_WORD);
        }
        if (box.kind > 0) {
            set_box_column(live_attack_boxes, slot, box.x, box.y, box.half_width, box.half_height);
        } else {
            clear_box_column(live_attack_boxes, slot);
        }
    }
}

// ---- hits into a full effect table, in one go ----
//
// Once the effect table is full, it stays full until the enemies are done, and a hit's
// sparks and combo digits then only move the cursor on. What a hit does is then made of
// sums and counts: the score and the cursor are sums that nothing reads before the
// enemies are done; a box's count rises by one a scoring hit up to its top, and its
// points and digits follow from how many scoring hits it took; the gauge, the enemy's
// hit points and its heart drops follow from counts of its hits. Only the generator is
// read between enemies (by their behaviours), so each enemy's numbers are jumped over
// in its turn. The outcome is the one-by-one path's, bit for bit (a test holds it so).

// The jumps of the generator over one enemy's hits: each hit's sparks draw 24 numbers,
// each knock-out 2 more.
constexpr int32_t KNOCKOUT_DRAWS = 2;
template <int32_t DRAWS>
constexpr std::array<RandomJump, ATTACK_BOX_SLOTS + 1> jumps_by_count() {
    std::array<RandomJump, ATTACK_BOX_SLOTS + 1> jumps{};
    jumps[0] = random_jump(0);
    for (int32_t i = 1; i <= ATTACK_BOX_SLOTS; ++i) jumps[i] = then_jump(jumps[i - 1], random_jump(DRAWS));
    return jumps;
}
constexpr auto SPARK_JUMPS = jumps_by_count<HIT_SPARKS * SPARK_DRAWS>();
constexpr auto KNOCKOUT_JUMPS = jumps_by_count<KNOCKOUT_DRAWS>();

// Without a population-count instruction in the baseline instruction set.
inline int32_t bits_set(uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int32_t>((v * 0x0101010101010101u) >> 56);
}

int32_t bits_set(const BoxMask& mask) {
    int32_t count = 0;
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) count += bits_set(mask[word]);
    return count;
}

// Scoring hits per box since the table filled, as binary counters across the slots: bit
// plane p holds bit p of every box's count (a count reaches at most 256, one a enemy).
constexpr int32_t COUNT_PLANES = 9;
struct BoxHitCounts {
    uint64_t planes[COUNT_PLANES][BOX_SCAN_WORDS];
    bool any;
};
BoxHitCounts scoring_hits;
int32_t deferred_effect_slots = 0;

void count_scoring_hits(const BoxMask& hits) {
    scoring_hits.any = true;
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) {
        uint64_t carry = hits[word];
        for (int32_t plane = 0; plane < COUNT_PLANES && carry != 0; ++plane) {
            const uint64_t next = scoring_hits.planes[plane][word] & carry;
            scoring_hits.planes[plane][word] ^= carry;
            carry = next;
        }
    }
}

// The highest slot of the mask; the mask has one.
int32_t last_slot(const BoxMask& mask) {
    for (int32_t word = BOX_SCAN_WORDS - 1;; --word) {
        if (mask[word] != 0) return word * BOX_SCAN_WORD + 63 - std::countl_zero(mask[word]);
    }
}

// The hits from the n-th on (counting from 1).
void drop_first_hits(BoxMask& mask, int64_t n) {
    for (int32_t word = 0; word < BOX_SCAN_WORDS && n > 1; ++word) {
        while (mask[word] != 0 && n > 1) {
            mask[word] &= mask[word] - 1;
            --n;
        }
    }
}

void apply_hits_to_full_table(Enemy& enemy, const BoxMask& hits) {
    const int32_t count = bits_set(hits);
    if (enemy.counts_as_enemy != 0) count_scoring_hits(hits);
    int32_t ordinary = 0;
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) ordinary += bits_set(hits[word] & ordinary_boxes[word]);
    player.gauge += ordinary;
    deferred_effect_slots = (deferred_effect_slots + HIT_SPARKS * count) % EFFECT_SLOTS;
    skip_random(SPARK_JUMPS[count]);
    const AttackBox& last_box = attack_boxes[last_slot(hits)];
    const double mx = (last_box.x + enemy.x) * 0.5;
    request_sound(enemy.horizontal_despawn == 0 ? SOUND_HIT_LARGE : SOUND_HIT, pan_offset_of(mx));
    enemy.hit_from = last_box.facing + 1;
    // The hit that takes the hit points to 0 or below knocks out, and so does every later
    // one; an ordinary attack's knock-out counts toward a heart.
    const int64_t first_knockout = enemy.hit_points > 1 ? enemy.hit_points : 1;
    enemy.hit_points -= count;
    const int64_t knockouts = count - first_knockout + 1;
    if (knockouts > 0) {
        BoxMask knocking = {hits[0], hits[1], hits[2], hits[3]};
        drop_first_hits(knocking, first_knockout);
        int32_t counted = 0;
        for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word)
            counted += bits_set(knocking[word] & ordinary_boxes[word]);
        int32_t counter = player.heart_drop_counter;
        int32_t hearts = 0;
        if (counter >= HEART_DROP_KNOCKOUTS) {
            // Only if set from outside: the first knock-out drops a heart, whatever the
            // attack, and the count starts again.
            int32_t word = 0;
            while (knocking[word] == 0) ++word;
            counted -= static_cast<int32_t>((ordinary_boxes[word] >> std::countr_zero(knocking[word])) & 1u);
            hearts = 1;
            counter = 0;
        }
        hearts += (counter + counted) / HEART_DROP_KNOCKOUTS;
        player.heart_drop_counter = (counter + counted) % HEART_DROP_KNOCKOUTS;
        // The hearts all drop where the enemy is.
        for (; hearts > 0; --hearts) spawn_enemy(ENEMY_HEART_PICKUP, enemy.x, enemy.y, 0.0, 0.0, 0, 0);
        skip_random(KNOCKOUT_JUMPS[knockouts - 1]);
        enemy.facing = 1 - last_box.facing;
        enemy.vx = direction_of(last_box.facing) * (knockout_spread() + KNOCKOUT_VX);
        enemy.vy = knockout_spread() + KNOCKOUT_VY;
        enemy.state = 1;
    }
    hit_stop = HIT_STOP_FRAMES;
}

// n more scoring hits on a box that had `before`: its count rises by one a hit up to
// the top, each hit scores by the count it leaves, and shows it from 2 on (a second
// digit from 10 on).
struct BoxScore {
    int32_t hits;
    int64_t points;
    int64_t digits;
};

BoxScore score_box(int32_t before, int64_t n, int32_t kind) {
    const int64_t rises = std::clamp<int64_t>(ATTACK_HITS_MAX - before, 0, n);
    // The counts left: before + 1 ... before + rises, then before + rises for the rest.
    const int64_t top = before + rises;
    const int64_t sum_of_counts = rises * before + rises * (rises + 1) / 2 + (n - rises) * top;
    const int64_t special = kind > ORDINARY_ATTACK_MAX ? kind - ORDINARY_ATTACK_MAX : 0;
    auto hits_showing_at_least = [&](int32_t shown) -> int64_t {
        if (before >= shown) return n;
        if (top < shown) return 0;
        return n - (shown - before) + 1;
    };
    return {static_cast<int32_t>(top), HIT_SCORE_STEP * (sum_of_counts + n) + n * special * SPECIAL_BONUS_STEP,
            hits_showing_at_least(COMBO_SHOWN_FROM) + hits_showing_at_least(10)};
}

// The boxes' counts, the score and the cursor from the hits in one go.
void settle_hits_in_one_go() {
    int32_t effect_slots = deferred_effect_slots;
    deferred_effect_slots = 0;
    if (scoring_hits.any) {
        int64_t points = 0;
        for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) {
            uint64_t hit_boxes = 0;
            for (const auto& plane : scoring_hits.planes) hit_boxes |= plane[word];
            for (; hit_boxes != 0; hit_boxes &= hit_boxes - 1) {
                const int32_t k = std::countr_zero(hit_boxes);
                int64_t n = 0;
                for (int32_t plane = 0; plane < COUNT_PLANES; ++plane) {
                    n |= static_cast<int64_t>((scoring_hits.planes[plane][word] >> k) & 1u) << plane;
                }
                AttackBox& box = attack_boxes[word * BOX_SCAN_WORD + k];
                const BoxScore scored = score_box(box.hits, n, box.kind);
                box.hits = scored.hits;
                points += scored.points;
                effect_slots = static_cast<int32_t>((effect_slots + scored.digits) % EFFECT_SLOTS);
            }
        }
        add_score(points > INT32_MAX ? INT32_MAX : static_cast<int32_t>(points));
        scoring_hits = BoxHitCounts{};
    }
    skip_effect_slots(effect_slots);
}

// Whether the effect table has filled during this enemy update: a crowd's sparks fill
// it within a few enemies, and from then on their hits go in one go. The free slots are
// counted at the first hit into a table with room; only spawns fill them until the
// enemies are done.
constexpr int32_t FREE_SLOTS_UNCOUNTED = -1;
int32_t free_slots_at_count = FREE_SLOTS_UNCOUNTED;
uint32_t filled_at_count = 0;

bool effects_have_filled() {
    if (free_slots_at_count == FREE_SLOTS_UNCOUNTED) {
        free_slots_at_count = free_effect_slots();
        filled_at_count = effect_slots_filled;
    }
    return effect_slots_filled - filled_at_count >= static_cast<uint32_t>(free_slots_at_count);
}

// Every overlapping box hits, in slot order, also after an earlier box in the loop
// knocked the enemy out. A hit moves neither the enemy's box nor any attack box, so
// every box can be tested before the first hit is applied.
void apply_attack_boxes(Enemy& enemy) {
    // The columns hold every live box as it is (and NaN for the others), so their test
    // is the plain one: |box x - x| <= half width + box half width, the same along y;
    // the half sizes are small integers, whose sum is the same in double as in int.
    BoxMask hits;
    exact_inclusive_overlap(live_attack_boxes, enemy.x, enemy.y, enemy.half_width, enemy.half_height, hits);
    static_assert(BOX_SCAN_WORDS == 4);
    const uint64_t any = hits[0] | hits[1] | hits[2] | hits[3];
    if (any == 0) return;
    if (!effects_full) effects_full = effects_have_filled();
    if (effects_full && !enemy_hits_one_by_one) {
        apply_hits_to_full_table(enemy, hits);
        return;
    }
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) {
        for (uint64_t left = hits[word]; left != 0; left &= left - 1) {
            apply_hit(enemy, attack_boxes[word * BOX_SCAN_WORD + std::countr_zero(left)]);
        }
    }
}

void update_active(Enemy& enemy) {
    int32_t airborne = 0;
    int32_t wall_hit = 0;
    double vy_before_move = 0.0;
    if (enemy.uses_stage_collision == 1) {
        vy_before_move = enemy.vy;
        int32_t result = move_box(enemy.x, enemy.y, enemy.vx, enemy.vy, enemy.half_width, enemy.half_height);
        airborne = (result & MOVE_AIRBORNE) != 0 ? 1 : 0;
        wall_hit = (result & (MOVE_WALL_LEFT | MOVE_WALL_RIGHT)) != 0 ? 1 : 0;
    } else {
        enemy.x += enemy.vx;
        enemy.y += enemy.vy;
    }
    touch_player(enemy);
    enemy.hit_from = 0;
    if (enemy.hittable == 1) apply_attack_boxes(enemy);
    if (enemy.state != 0) return;
    if (enemy.counts_as_enemy == 1) live_enemy_count += 1;
    run_enemy_behaviour(enemy, airborne, wall_hit, vy_before_move);
}

// Applies to every visited slot, in every phase, even one removed during the visit.
void age_and_despawn(Enemy& enemy) {
    enemy.age += 1;
    if (enemy.horizontal_despawn == 1 &&
        (enemy.x < camera.x - DESPAWN_REACH_X || enemy.x > camera.x + DESPAWN_REACH_X)) {
        enemy.type = 0;
    }
    if (enemy.y < camera.y - DESPAWN_REACH_Y || enemy.y > camera.y + DESPAWN_REACH_Y) enemy.type = 0;
}

}  // namespace

void update_enemies() {
    live_enemy_count = 0;
    lay_out_attack_boxes();
    effects_full = effect_table_full();
    free_slots_at_count = FREE_SLOTS_UNCOUNTED;
    // Slot order decides between enemies: the first toucher hurts, and a shared attack
    // box meets its enemies in this order, which sets the combo each one sees.
    for (Enemy& enemy : enemies) {
        if (enemy.type <= 0) continue;
        if (enemy.appear_mode != 0) {
            update_fading_in(enemy);
        } else if (enemy.state == 1) {
            update_knocked_out(enemy);
        } else {
            update_active(enemy);
        }
        age_and_despawn(enemy);
    }
    settle_hits_in_one_go();
}

}  // namespace vorlank
