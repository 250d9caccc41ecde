// The pre-filtered scans against plain scans kept here: move_box resolves every box
// exactly as a plain pass over all 256 slots does, and the attack-box filter finds exactly
// the boxes that the enemies' plain overlap test finds, on randomised full-load worlds
// played for many frames and on hand-made edge cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "platform/draw.h"
#include "play/stage_flow.h"
#include "shell/snapshot.h"
#include "support/test_support.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/box_scan.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"

namespace vorlank {
namespace {

// ---- the plain scans ----
//
// (The enemies' hits into a full effect table, applied per enemy in one go, are held to
// the one-by-one path at the end.)

bool plain_overlaps(const StageObject& object, double x, double y, int32_t half_width, int32_t half_height) {
    return std::fabs(object.x - x) < half_width + object.half_width &&
           std::fabs(object.y - y) < half_height + object.half_height;
}

int32_t plain_move_box(double& x, double& y, double& vx, double& vy, int32_t half_width, int32_t half_height) {
    int32_t result = MOVE_AIRBORNE;
    x += vx;
    for (const StageObject& object : stage_objects) {
        if (object.type <= 0 || !plain_overlaps(object, x, y, half_width, half_height)) continue;
        x = object.x - (half_width + object.half_width) * sign_of(vx);
        result |= vx < 0 ? MOVE_WALL_LEFT : MOVE_WALL_RIGHT;
        vx = 0;
    }
    y += vy;
    for (const StageObject& object : stage_objects) {
        if (object.type <= 0 || !plain_overlaps(object, x, y, half_width, half_height)) continue;
        y = object.y - (half_height + object.half_height) * sign_of(vy);
        if (vy > 0) {
            result &= ~MOVE_AIRBORNE;
            vy = 0.8;
        } else if (vy < -0.8) {
            vy = -0.8;
        }
    }
    return result;
}

bool plain_box_hits(const Enemy& enemy, const AttackBox& box) {
    return box.kind > 0 && std::abs(box.x - enemy.x) <= enemy.half_width + box.half_width &&
           std::abs(box.y - enemy.y) <= enemy.half_height + box.half_height;
}

// ---- comparing ----

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Motion {
    double x, y, vx, vy;
    int32_t half_width, half_height;
};

// Both moves from the same start; every output compared bit for bit (NaN and -0 too).
void expect_same_move(const Motion& start) {
    double px = start.x, py = start.y, pvx = start.vx, pvy = start.vy;
    double fx = start.x, fy = start.y, fvx = start.vx, fvy = start.vy;
    const int32_t plain = plain_move_box(px, py, pvx, pvy, start.half_width, start.half_height);
    const int32_t fast = move_box(fx, fy, fvx, fvy, start.half_width, start.half_height);
    ASSERT_EQ(fast, plain) << "box at " << start.x << ", " << start.y << " moving " << start.vx << ", " << start.vy;
    ASSERT_TRUE(same_bits(fx, px) && same_bits(fy, py) && same_bits(fvx, pvx) && same_bits(fvy, pvy))
        << "box at " << start.x << ", " << start.y << " moving " << start.vx << ", " << start.vy << ": plain ends at "
        << px << ", " << py << " (" << pvx << ", " << pvy << "), filtered at " << fx << ", " << fy << " (" << fvx
        << ", " << fvy << ")";
}

// The attack boxes' columns as the enemy update builds them: the exact test on them
// finds every box that the plain test passes, and no other.
void expect_same_box_hits(const Enemy& enemy) {
    BoxColumns columns = empty_box_columns();
    for (int32_t slot = 0; slot < ATTACK_BOX_SLOTS; ++slot) {
        const AttackBox& box = attack_boxes[slot];
        if (box.kind > 0) {
            set_box_column(columns, slot, box.x, box.y, box.half_width, box.half_height);
        } else {
            clear_box_column(columns, slot);
        }
    }
    BoxMask found;
    exact_inclusive_overlap(columns, enemy.x, enemy.y, enemy.half_width, enemy.half_height, found);
    for (int32_t word = 0; word < BOX_SCAN_WORDS; ++word) {
        for (int32_t k = 0; k < BOX_SCAN_WORD; ++k) {
            const int32_t slot = word * BOX_SCAN_WORD + k;
            ASSERT_EQ(((found[word] >> k) & 1u) != 0, plain_box_hits(enemy, attack_boxes[slot]))
                << "enemy at " << enemy.x << ", " << enemy.y << " (half " << enemy.half_width << " x "
                << enemy.half_height << "), box slot " << slot << " at " << attack_boxes[slot].x << ", "
                << attack_boxes[slot].y;
        }
    }
}

// ---- worlds ----

class ScanEquivalenceTest : public ::testing::Test {
protected:
    void SetUp() override { test::reset_game_state(); }

    // Shapes from nothing to large, a few of them odd (fractional, zero, negative).
    void make_shapes() {
        std::uniform_int_distribution<int> size(0, 64);
        for (int32_t shape = 0; shape < OBJECT_SHAPES; ++shape) {
            ObjectShape& s = stage_data.object_shapes[shape];
            s = ObjectShape{static_cast<int16_t>(size(random_)), static_cast<int16_t>(size(random_)), 0, 0, 16, 16};
            if (shape % 29 == 0) s.half_width = static_cast<int16_t>(-s.half_width);
        }
        std::uniform_int_distribution<int> anchor(0, 20);
        for (int32_t& a : stage_data.object_anchors) a = anchor(random_);
    }

    // 256 spawns of every kind of type: solid, inert (negative) and empty (0), some
    // of them on a grid so that boxes touch exactly and sit on shared edges.
    void fill_stage_objects(double spread) {
        clear_stage_objects();
        std::uniform_int_distribution<int> type(-8, OBJECT_TYPES - 1);
        std::uniform_real_distribution<double> at(-spread, spread);
        std::uniform_int_distribution<int> cell(-12, 12);
        for (int32_t i = 0; i < STAGE_OBJECT_SLOTS; ++i) {
            const bool on_grid = i % 3 == 0;
            const double x = on_grid ? cell(random_) * 16.0 : at(random_);
            const double y = on_grid ? cell(random_) * 8.0 : at(random_) * 0.5;
            spawn_stage_object(type(random_), x, y);
        }
    }

    Motion random_motion(double spread) {
        std::uniform_real_distribution<double> at(-spread, spread);
        std::uniform_int_distribution<int> speed(-24, 24);
        std::uniform_int_distribution<int> half(-2, 24);
        std::uniform_int_distribution<int> grid(-12, 12);
        const bool on_grid = random_() % 4 == 0;
        return Motion{on_grid ? grid(random_) * 8.0 : at(random_),
                      on_grid ? grid(random_) * 4.0 : at(random_) * 0.5,
                      speed(random_) * 0.5,
                      speed(random_) * 0.25,
                      half(random_),
                      half(random_)};
    }

    std::mt19937 random_{20261218};
};

TEST_F(ScanEquivalenceTest, MoveBoxMatchesThePlainScanOnRandomLayouts) {
    make_shapes();
    for (int32_t layout = 0; layout < 200; ++layout) {
        fill_stage_objects(layout % 2 == 0 ? 160.0 : 1200.0);
        for (int32_t move = 0; move < 200; ++move) {
            ASSERT_NO_FATAL_FAILURE(expect_same_move(random_motion(200.0))) << "layout " << layout;
        }
    }
}

// Values that a vector compare might treat differently from the scalar one.
TEST_F(ScanEquivalenceTest, MoveBoxMatchesThePlainScanOnSpecialValues) {
    make_shapes();
    fill_stage_objects(160.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 0.8, -0.8, 16.0, -16.0, 1e300, -1e300, inf, -inf, nan, 0.5, 1e-300};
    for (double x : values) {
        for (double vx : values) {
            for (double vy : values) {
                ASSERT_NO_FATAL_FAILURE(expect_same_move(Motion{x, 8.0, vx, vy, 8, 12}));
                ASSERT_NO_FATAL_FAILURE(expect_same_move(Motion{16.0, x, vx, vy, 0, -4}));
            }
        }
    }
}

// Whatever the table went through (spawns over a full table, clears, writes straight
// into it followed by a refresh), move_box sees what is in it.
TEST_F(ScanEquivalenceTest, MoveBoxFollowsEveryWayTheTableChanges) {
    make_shapes();
    fill_stage_objects(160.0);
    for (int32_t i = 0; i < 300; ++i) spawn_stage_object(8, 0.0, 0.0);  // full: all dropped
    for (int32_t move = 0; move < 100; ++move) ASSERT_NO_FATAL_FAILURE(expect_same_move(random_motion(200.0)));

    clear_stage_objects();
    for (int32_t move = 0; move < 20; ++move) ASSERT_NO_FATAL_FAILURE(expect_same_move(random_motion(200.0)));

    fill_stage_objects(160.0);
    for (int32_t slot = 0; slot < STAGE_OBJECT_SLOTS; slot += 5) {
        stage_objects[slot].type = slot % 2 == 0 ? -stage_objects[slot].type : 9;
        stage_objects[slot].x += 3.5;
    }
    refresh_stage_object_boxes();
    for (int32_t move = 0; move < 100; ++move) ASSERT_NO_FATAL_FAILURE(expect_same_move(random_motion(200.0)));
}

TEST_F(ScanEquivalenceTest, AttackBoxFilterMatchesThePlainTestOnSpecialValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 40 and 20 are where the boxes below just touch (inclusive bounds).
    const double values[] = {0.0, -0.0, 40.0, -40.0, 40.5, 20.0, -20.0, 1e300, inf, -inf, nan};
    constexpr int32_t VALUES = sizeof values / sizeof values[0];
    for (int32_t slot = 0; slot < ATTACK_BOX_SLOTS; ++slot) {
        AttackBox& box = attack_boxes[slot];
        box = AttackBox{};
        box.kind = slot % 9 - 1;  // -1 expired, 0 empty, 1..7 live
        box.x = values[slot % VALUES];
        box.y = values[(slot / VALUES) % VALUES];
        box.half_width = 32 - slot % 5 * 8;  // down to -0 and below
        box.half_height = 8;
    }
    Enemy enemy{};
    enemy.type = ENEMY_WALKER;
    for (double x : values) {
        for (double y : values) {
            enemy.x = x;
            enemy.y = y;
            for (int32_t half : {-10000, 0, 8, 16}) {
                enemy.half_width = half;
                enemy.half_height = 12;
                ASSERT_NO_FATAL_FAILURE(expect_same_box_hits(enemy));
            }
        }
    }
}

// A full load played for many frames: at the start of every frame each colliding enemy's
// and the player's move, and each enemy's attack-box hits, agree with the plain scans.
TEST_F(ScanEquivalenceTest, FullLoadWorldsAgreeFrameAfterFrame) {
    ASSERT_EQ(load_stage(0), 0) << "run from the build directory, where data/ is";
    for (uint32_t world = 0; world < 4; ++world) {
        std::mt19937 random(world);
        auto around = [&](double centre, int spread) {
            return centre + std::uniform_int_distribution<int>(-spread, spread)(random);
        };
        start_stage();
        camera.x = 1200;
        camera.y = 200;
        for (int32_t i = 0; i < STAGE_OBJECT_SLOTS; ++i) {
            const int32_t type = i < 64 ? 8 : 24 + 8 * static_cast<int32_t>(random() % 9);
            spawn_stage_object(type, i < 64 ? 1200 + (i - 32) * 128.0 : around(1200, 600),
                               i < 64 ? 320 : around(200, 100));
        }
        for (int32_t i = 0; i < ENEMY_SLOTS; ++i) {
            const int32_t types[] = {ENEMY_WALKER, ENEMY_GUNNER, ENEMY_BRUTE_A, ENEMY_HOPPER, ENEMY_HOMING_FLYER};
            spawn_enemy(types[random() % 5], around(1200, 200), around(200, 100), (random() % 5 - 2) * 0.5, 0.0,
                        random() % 2, 0);
        }
        for (int32_t i = 0; i < ATTACK_BOX_SLOTS; ++i) {
            spawn_attack_box(1 + random() % 7, around(1200, 220), around(200, 110), random() % 2);
        }
        for (int32_t frame = 0; frame < 120; ++frame) {
            SCOPED_TRACE(testing::Message() << "world " << world << " frame " << frame);
            int32_t compared = 0;
            for (const Enemy& enemy : enemies) {
                if (enemy.type <= 0) continue;
                ++compared;
                if (enemy.uses_stage_collision == 1) {
                    ASSERT_NO_FATAL_FAILURE(expect_same_move(
                        Motion{enemy.x, enemy.y, enemy.vx, enemy.vy, enemy.half_width, enemy.half_height}));
                }
                ASSERT_NO_FATAL_FAILURE(expect_same_box_hits(enemy));
            }
            ASSERT_NO_FATAL_FAILURE(expect_same_move(Motion{player.x, player.y, player.vx, player.vy, 8, 12}));
            if (frame == 0) {
                EXPECT_GT(compared, 200);
            }
            // Keep the boxes coming, as a player slashing through the crowd would.
            for (int32_t i = 0; i < 8; ++i) {
                spawn_attack_box(1 + random() % 7, around(camera.x, 220), around(camera.y, 110), random() % 2);
            }
            update_world();
        }
    }
}

// A crowd slashed by many boxes at once, played a few frames twice from the same start:
// once with each enemy's hits into the full effect table applied in one go, once one
// by one. Every global must agree after every frame: the score, the boxes' counts, the
// generator, the effect cursor, the gauge, the heart drops and the hearts spawned, the
// knock-outs' flights, the sound requests.
TEST_F(ScanEquivalenceTest, CrowdHitsInOneGoMatchHitsOneByOne) {
    ASSERT_EQ(load_stage(0), 0) << "run from the build directory, where data/ is";
    struct Case {
        const char* name;
        int32_t free_effect_slots;  // after the table is filled; > 0: it fills during the update
        int32_t boxes;
        int32_t enemies;         // the rest of the enemy table is free for hearts
        int32_t box_hits_start;  // near 99: counts that stop at the top
        int32_t score_start;
        int32_t heart_counter_start;  // 7 and over only if set from outside
    };
    const Case cases[] = {
        {"full table, every box among the crowd", 0, 256, 256, 0, 0, 5},
        {"room for a few sparks first", 40, 256, 200, 0, 0, 5},
        {"counts near the top, score near the largest", 0, 200, 180, 95, INT32_MAX - 4000000, 0},
        {"a few boxes, enemy slots free", 0, 24, 120, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::reset_game_state();
        std::mt19937 random(static_cast<uint32_t>(c.boxes * 7 + c.enemies));
        auto around = [&](double centre, int spread) {
            return centre + std::uniform_int_distribution<int>(-spread, spread)(random);
        };
        start_stage();
        camera.x = 1200;
        camera.y = 200;
        for (int32_t i = 0; i < c.enemies; ++i) {
            // Every type that takes hits, the heart pickup among them (it scores nothing).
            const int32_t types[] = {ENEMY_WALKER,     ENEMY_GUNNER,        ENEMY_BRUTE_A,
                                     ENEMY_HOPPER,     ENEMY_HOMING_FLYER,  ENEMY_BRUTE_B,
                                     ENEMY_WAVE_FLYER, ENEMY_LEAPING_BRUTE, ENEMY_HEART_PICKUP};
            spawn_enemy(types[random() % 9], around(1200, 60), around(200, 40), 0.0, 0.0, random() % 2, 0);
        }
        enemy_cursor = c.enemies % ENEMY_SLOTS;
        for (int32_t i = 0; i < EFFECT_SLOTS; ++i) spawn_effect(EFFECT_SPARK, 1200, 200, 0.0, 0.0, 0, 0);
        for (int32_t i = 0; i < c.free_effect_slots; ++i) effects[(i * 37) % EFFECT_SLOTS].kind = 0;
        score = c.score_start;
        player.heart_drop_counter = c.heart_counter_start;
        GameSnapshot one_go;
        save_snapshot(one_go);
        GameSnapshot one_by_one = one_go;
        int32_t full_table_frames = 0;
        for (int32_t frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            // The same new boxes for both; the table is filled again (only update_effects
            // frees slots, and it does not run here).
            struct NewBox {
                int32_t kind;
                double x, y;
                int32_t facing;
            };
            std::vector<NewBox> new_boxes;
            for (int32_t i = 0; i < c.boxes; ++i) {
                new_boxes.push_back({1 + static_cast<int32_t>(random() % 7), around(1200, 70), around(200, 45),
                                     static_cast<int32_t>(random() % 2)});
            }
            auto play = [&](GameSnapshot& state, bool by_one) {
                restore_snapshot(state);
                for (const NewBox& box : new_boxes) {
                    spawn_attack_box(box.kind, box.x, box.y, box.facing);
                    attack_boxes[(attack_box_cursor + ATTACK_BOX_SLOTS - 1) % ATTACK_BOX_SLOTS].hits = c.box_hits_start;
                }
                if (frame == 0 && c.free_effect_slots == 0 && !by_one) full_table_frames += effect_table_full();
                enemy_hits_one_by_one = by_one;
                update_enemies();
                enemy_hits_one_by_one = false;
                save_snapshot(state);
            };
            const int32_t score_before = score;
            play(one_go, false);
            play(one_by_one, true);
            const char* difference = snapshot_difference(one_go, one_by_one);
            ASSERT_TRUE(difference == nullptr) << "first difference: " << difference;
            restore_snapshot(one_go);
            if (frame == 0) {
                EXPECT_GT(score, score_before) << "the crowd took no hits";
            }
        }
        if (c.free_effect_slots == 0) {
            EXPECT_EQ(full_table_frames, 1) << "the effect table was not full when the hits came";
        }
    }
}

}  // namespace
}  // namespace vorlank
