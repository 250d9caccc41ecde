// Stage object placement and move_box against small hand-built object layouts.
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

class MoveBoxTest : public ::testing::Test {
protected:
    void SetUp() override { test::reset_game_state(); }

    static void place(int32_t slot, int32_t type, double x, double y, double half_width, double half_height) {
        StageObject& object = stage_objects[slot];
        object = StageObject{};
        object.type = type;
        object.x = x;
        object.y = y;
        object.half_width = half_width;
        object.half_height = half_height;
    }
};

struct MoveCase {
    const char* name;
    double x, y, vx, vy;
    double end_x, end_y, end_vx, end_vy;
    int32_t result;
};

// One 8x8-half object centred at (120, 100); the box has half extents 8 and 12.
TEST_F(MoveBoxTest, ResolvesAgainstOneObject) {
    const MoveCase cases[] = {
        {"touching edge is not overlap", 100, 100, 4, 0, 104, 100, 4, 0, MOVE_AIRBORNE},
        {"stopped moving right", 100, 100, 5, 0, 104, 100, 0, 0, MOVE_AIRBORNE | MOVE_WALL_RIGHT},
        {"stopped moving left", 140, 100, -5, 0, 136, 100, 0, 0, MOVE_AIRBORNE | MOVE_WALL_LEFT},
        {"lands on top", 120, 79, 0, 3, 120, 80, 0, LANDING_SPEED, 0},
        {"fast rise is cut", 120, 124, 0, -5, 120, 120, 0, -0.8, MOVE_AIRBORNE},
        {"slow rise is kept", 120, 120.4, 0, -0.5, 120, 120, 0, -0.5, MOVE_AIRBORNE},
        {"free flight", 160, 40, 1.5, -2, 161.5, 38, 1.5, -2, MOVE_AIRBORNE},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        place(0, 1, 120, 100, 8, 8);
        double x = c.x, y = c.y, vx = c.vx, vy = c.vy;
        EXPECT_EQ(move_box(x, y, vx, vy, 8, 12), c.result);
        EXPECT_DOUBLE_EQ(x, c.end_x);
        EXPECT_DOUBLE_EQ(y, c.end_y);
        EXPECT_DOUBLE_EQ(vx, c.end_vx);
        EXPECT_DOUBLE_EQ(vy, c.end_vy);
    }
}

// With vx and vy both 0 an overlap has sign 0 on both axes: the box lands on the
// object's centre and the horizontal pass counts it as a right wall.
TEST_F(MoveBoxTest, StillOverlapSnapsToCentre) {
    place(0, 1, 120, 100, 8, 8);
    double x = 115, y = 105, vx = 0, vy = 0;
    EXPECT_EQ(move_box(x, y, vx, vy, 8, 12), MOVE_AIRBORNE | MOVE_WALL_RIGHT);
    EXPECT_DOUBLE_EQ(x, 120);
    EXPECT_DOUBLE_EQ(y, 100);
    EXPECT_DOUBLE_EQ(vy, 0);
}

TEST_F(MoveBoxTest, WallAndFloorInOneMove) {
    place(0, 1, 80, 100, 8, 30);   // wall on the left, clear of the floor
    place(1, 1, 100, 140, 40, 8);  // floor
    double x = 100, y = 119, vx = -5, vy = 2;
    EXPECT_EQ(move_box(x, y, vx, vy, 8, 12), MOVE_WALL_LEFT);
    EXPECT_DOUBLE_EQ(x, 96);
    EXPECT_DOUBLE_EQ(y, 120);
    EXPECT_DOUBLE_EQ(vy, LANDING_SPEED);
}

// After the first hit vx is 0, so a second overlap in the same pass puts x on that
// object's centre line: the scan order of the slots decides the outcome.
TEST_F(MoveBoxTest, SecondOverlapInPassUsesZeroVelocity) {
    place(0, 1, 90, 100, 8, 8);
    place(1, 1, 112, 100, 8, 8);
    double x = 110, y = 100, vx = -12, vy = 0;
    EXPECT_EQ(move_box(x, y, vx, vy, 8, 12), MOVE_AIRBORNE | MOVE_WALL_LEFT | MOVE_WALL_RIGHT);
    EXPECT_DOUBLE_EQ(x, 112);
    EXPECT_DOUBLE_EQ(vx, 0);
}

TEST_F(MoveBoxTest, FreeAndInertSlotsAreNotSolid) {
    place(0, 0, 120, 100, 8, 8);
    place(1, -3, 120, 100, 8, 8);
    double x = 100, y = 100, vx = 20, vy = 1;
    EXPECT_EQ(move_box(x, y, vx, vy, 8, 12), MOVE_AIRBORNE);
    EXPECT_DOUBLE_EQ(x, 120);
    EXPECT_DOUBLE_EQ(y, 101);
}

class StageObjectSpawnTest : public MoveBoxTest {};

TEST_F(StageObjectSpawnTest, TakesShapeAndAnchorFromStage) {
    stage_data.object_anchors[17] = 7;
    stage_data.object_shapes[2] = ObjectShape{12, 6, 32, 48, 24, 16};
    spawn_stage_object(17, 100, 100);
    const StageObject& object = stage_objects[0];
    EXPECT_EQ(object.type, 17);
    EXPECT_EQ(object.anchor, 7);
    EXPECT_EQ(object.shape, 2);
    EXPECT_DOUBLE_EQ(object.x, 108);
    EXPECT_DOUBLE_EQ(object.y, 108);
    EXPECT_DOUBLE_EQ(object.half_width, 12);
    EXPECT_DOUBLE_EQ(object.half_height, 6);
    EXPECT_EQ(object.sprite_u, 32);
    EXPECT_EQ(object.sprite_v, 48);
    EXPECT_EQ(object.sprite_w, 24);
    EXPECT_EQ(object.sprite_h, 16);
    EXPECT_EQ(stage_object_cursor, 1);
}

TEST_F(StageObjectSpawnTest, AnchorShifts) {
    struct AnchorCase {
        int32_t anchor;
        double x, y;
    };
    const AnchorCase cases[] = {
        {0, 100, 100},  {1, 92, 100},  {4, 100, 108}, {5, 92, 92},   {7, 108, 108},  {9, 100, 100},
        {10, 100, 100}, {13, 100, 88}, {16, 112, 88}, {18, 88, 112}, {19, 100, 100}, {-4, 100, 100},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.anchor);
        clear_stage_objects();
        stage_data.object_anchors[1] = c.anchor;
        spawn_stage_object(1, 100, 100);
        EXPECT_DOUBLE_EQ(stage_objects[0].x, c.x);
        EXPECT_DOUBLE_EQ(stage_objects[0].y, c.y);
    }
}

TEST_F(StageObjectSpawnTest, OccupiedCursorSlotDropsTheSpawn) {
    stage_data.object_shapes[0] = ObjectShape{8, 8, 0, 0, 16, 16};
    for (int32_t i = 0; i < STAGE_OBJECT_SLOTS; ++i) spawn_stage_object(1, 16.0 * i, 0);
    EXPECT_EQ(stage_object_cursor, 0);
    spawn_stage_object(2, 5000, 5000);
    EXPECT_EQ(stage_objects[0].type, 1);
    EXPECT_DOUBLE_EQ(stage_objects[0].x, 0);
    EXPECT_EQ(stage_object_cursor, 1);

    clear_stage_objects();
    EXPECT_EQ(stage_object_cursor, 0);
    for (const StageObject& object : stage_objects) ASSERT_EQ(object.type, 0);
}

// Types the tables cannot describe take their slot but stay out of collision and
// drawing; type 0 leaves the slot free. The cursor moves on in every case.
TEST_F(StageObjectSpawnTest, TypesOutsideTheTablesAreInert) {
    stage_data.object_shapes[0] = ObjectShape{100, 100, 0, 0, 16, 16};
    const int32_t types[] = {-1, -128, OBJECT_TYPES, 100000};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        clear_stage_objects();
        spawn_stage_object(type, 100, 100);
        EXPECT_LT(stage_objects[0].type, 0);
        EXPECT_EQ(stage_object_cursor, 1);
        double x = 100, y = 100, vx = 1, vy = 1;
        EXPECT_EQ(move_box(x, y, vx, vy, 8, 12), MOVE_AIRBORNE);
        EXPECT_DOUBLE_EQ(x, 101);
    }
    clear_stage_objects();
    spawn_stage_object(0, 100, 100);
    EXPECT_EQ(stage_objects[0].type, 0);
    EXPECT_EQ(stage_object_cursor, 1);
}

}  // namespace
}  // namespace vorlank
