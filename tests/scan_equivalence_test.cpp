// The filtered move_box against plain_move_box, the pass over all 256 slots: every box
// is resolved the same, bit for bit, on randomised full-load worlds played for many
// frames and on hand-made edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "play/stage_flow.h"
#include "support/test_support.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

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

// A full load played for many frames: at the start of every frame each colliding enemy's
// and the player's move agree with the plain scan.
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

}  // namespace
}  // namespace vorlank
