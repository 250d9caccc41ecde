// The title screen: its menu, its marks, its backdrop, and starting a run.
#include "screens/title_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "screens/screens_state.h"
#include "support/screens.h"
#include "world/player/player.h"
#include "world/world_state.h"

namespace vorlank {
namespace {

using namespace test;

TEST_F(ScreensTest, TitleMenuCyclesThroughTheUnlockedEntries) {
    struct Case {
        int32_t cleared_easy, cleared_normal, start, button, expected;
    };
    // Down runs -1, 0, 1, then 2 if it is unlocked, and back to -1; up runs the other way. Entry 2
    // needs both easy and normal cleared: the last case has normal alone, and down from 1 still
    // wraps to -1.
    const Case cases[] = {
        {0, 0, 0, BUTTON_DOWN, 1}, {0, 0, 1, BUTTON_DOWN, -1}, {0, 0, -1, BUTTON_DOWN, 0}, {0, 0, 0, BUTTON_UP, -1},
        {0, 0, -1, BUTTON_UP, 1},  {1, 0, 1, BUTTON_DOWN, -1}, {1, 1, 1, BUTTON_DOWN, 2},  {1, 1, 2, BUTTON_DOWN, -1},
        {1, 1, -1, BUTTON_UP, 2},  {0, 1, 1, BUTTON_DOWN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cleared " << c.cleared_easy << c.cleared_normal << " from " << c.start
                                        << " button " << c.button);
        save_data.cleared[0] = c.cleared_easy;
        save_data.cleared[1] = c.cleared_normal;
        // The start has to be an entry on offer, since entering the scene moves a locked 2 back to
        // 0 before the button is pressed. The one case that starts at 2 has both clears.
        difficulty = c.start;
        enter_scene(SCENE_TITLE);
        frame_pressing({BUTTON_JUMP});  // opens the menu
        frame_pressing({c.button});
        EXPECT_EQ(difficulty, c.expected);
        EXPECT_EQ(sound_requests[SOUND_MENU_MOVE].requested, 1);
    }
}

TEST_F(ScreensTest, TitleEntryKeepsTheCursorOnAnOfferedEntry) {
    struct Case {
        int32_t cleared_normal, difficulty_before, unlocked, difficulty_after;
    };
    // A cursor on a locked entry goes to 0, not to the highest one unlocked: with normal not
    // cleared, 2 becomes 0 although 1 is on offer. The -1 entry is kept.
    for (const Case c : {Case{0, 2, 1, 0}, Case{1, 2, 2, 2}, Case{0, -1, 1, -1}, Case{0, 1, 1, 1}}) {
        save_data.cleared[0] = 1;
        save_data.cleared[1] = c.cleared_normal;
        difficulty = c.difficulty_before;
        enter_scene(SCENE_TITLE);
        frames(1);
        EXPECT_EQ(highest_unlocked, c.unlocked);
        EXPECT_EQ(difficulty, c.difficulty_after);
    }
}

TEST_F(ScreensTest, TitleShowsHardAndClearedMarksOnlyWhenEarned) {
    const Rect hard_label{80, 152, 64, 24}, cleared_mark{96, 200, 16, 16}, cursor{80, 200, 16, 16};
    struct Case {
        int32_t cleared[3];
        size_t hard_labels, marks;
    };
    // A mark shows only on a row that is itself shown. Hard cleared without normal adds nothing,
    // so {1, 0, 1} gives one mark, while {1, 1, 1} gives three.
    const Case cases[] = {{{0, 0, 1}, 0, 0}, {{1, 0, 1}, 0, 1}, {{1, 1, 0}, 1, 2}, {{1, 1, 1}, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cleared " << c.cleared[0] << c.cleared[1] << c.cleared[2]);
        for (int d = 0; d < 3; ++d) save_data.cleared[d] = c.cleared[d];
        difficulty = 1;
        enter_scene(SCENE_TITLE);
        frame_pressing({BUTTON_JUMP});
        frames(4);  // the panel is fully up: slide 60, panel top 90
        // Quads pile up over frames, so the list is emptied to count the sprites of a single
        // frame.
        headless::clear_quads();
        frames(1);
        EXPECT_EQ(sprites_from(hard_label).size(), c.hard_labels);
        const std::vector<Quad> marks = sprites_from(cleared_mark);
        ASSERT_EQ(marks.size(), c.marks);
        for (const Quad& mark : marks) EXPECT_EQ(screen_rect(mark).x, 208);
        const std::vector<Quad> cursors = sprites_from(cursor);
        ASSERT_EQ(cursors.size(), 1u);
        EXPECT_EQ(screen_rect(cursors[0]), (Rect{96, 90 + 20 + 28, 16, 16})) << "NORMAL is row 1";
    }
}

TEST_F(ScreensTest, TitleDrawsSkyFirstAndRaisesTheTitleWithThePanel) {
    enter_scene(SCENE_TITLE);
    headless::clear_quads();
    frames(1);
    ASSERT_FALSE(headless::quads().empty());
    // The first quad recorded is the first drawn, so everything else lies over the sky.
    EXPECT_TRUE(color_is(headless::quads()[0], 159, 207, 255, 255));
    EXPECT_EQ(screen_rect(sprites_from({0, 0, 200, 60}).at(0)), (Rect{60, 90, 200, 60}));
    frame_pressing({BUTTON_JUMP});
    // The slide is still 0 after the frame that opens the menu, then grows by 16 a frame and stops
    // at 60, where 48 + 16 would pass it. The title rises by the same amount, from y 90 to 30.
    for (int32_t expected : {16, 32, 48, 60, 60}) {
        frames(1);
        EXPECT_EQ(menu_slide, expected);
    }
    headless::clear_quads();
    frames(1);
    EXPECT_EQ(screen_rect(sprites_from({0, 0, 200, 60}).at(0)).y, 30);
    // The panel edge lies at 240 - 150.
    EXPECT_EQ(screen_rect(sprites_from({80, 96, 80, 8}).at(0)).y, 90);
    frame_pressing({BUTTON_ATTACK});
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(sound_requests[SOUND_MENU_TOGGLE].requested, 1);
    frames(1);
    EXPECT_EQ(menu_slide, 44) << "the panel goes back down 16 a frame";
    // The remaining steps are 28, 12 and 0: the last one stops at 0 instead of going to -4.
    frames(3);
    EXPECT_EQ(menu_slide, 0);
}

TEST_F(ScreensTest, TitleTimerWrapsAt19200) {
    enter_scene(SCENE_TITLE);
    frames(1);
    // Set after the entry frame, so the next two frames are ordinary ones. The count goes from
    // 19199 straight to 0, and 19200 itself is not seen.
    title_timer = 19199;
    frames(1);
    EXPECT_EQ(title_timer, 0);
    frames(1);
    EXPECT_EQ(title_timer, 1);
}

TEST_F(ScreensTest, ConfirmingADifficultyFadesTheMusicAndStartsTheRunOnceCovered) {
    // Attack in the same frame closes the panel, but the confirmation stands.
    for (bool with_attack : {false, true}) {
        SCOPED_TRACE(with_attack ? "jump and attack together" : "jump alone");
        difficulty = 1;
        // Stage, score and hearts start at values a new run must replace, so the checks at the end
        // fail if the run start leaves one of them alone.
        stage_index = 2;
        score = 777;
        player.hearts = 0;
        enter_scene(SCENE_TITLE);
        frames(25);  // the opening wipe is over
        frame_pressing({BUTTON_JUMP});
        headless::clear_music_log();
        if (with_attack) {
            frame_pressing({BUTTON_JUMP, BUTTON_ATTACK});
            EXPECT_EQ(menu_open, 0);
        } else {
            frame_pressing({BUTTON_JUMP});
        }
        EXPECT_EQ(sound_requests[SOUND_MENU_CONFIRM].requested, 1);
        EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"}));
        // The scene stays on the title for 19 frames after the confirming one and changes in the
        // 20th. Down is held pressed in each of the 19, and the difficulty still has to be 1 at
        // the end.
        for (int f = 1; f < 20; ++f) {
            frame_pressing({BUTTON_DOWN});  // ignored once confirmed
            ASSERT_EQ(scene, SCENE_TITLE) << "frame " << f;
        }
        frames(1);
        EXPECT_EQ(scene, SCENE_GAMEPLAY);
        EXPECT_EQ(scene_enter, 1);
        EXPECT_EQ(difficulty, 1);
        EXPECT_EQ(stage_index, 0);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(player.hearts, 3);
    }
}

TEST_F(ScreensTest, ConfirmingTheRankingKeepsTheMusicAndTheCursor) {
    difficulty = MENU_RANKING;
    enter_scene(SCENE_TITLE);
    frame_pressing({BUTTON_JUMP});
    headless::clear_music_log();
    frame_pressing({BUTTON_JUMP});
    // Starting a run logs a fade at this point; going to the ranking must log no music call.
    EXPECT_TRUE(headless::music_log().empty());
    // The confirmation comes in the scene's second frame, without first waiting out the opening
    // wipe as the run test does, and 19 frames later the ranking must already be the current
    // scene.
    frames(19);
    EXPECT_EQ(scene, SCENE_RANKING);
    EXPECT_EQ(difficulty, MENU_RANKING);
}

}  // namespace
}  // namespace vorlank
