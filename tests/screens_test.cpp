// The wipe and the four screens around play, driven frame by frame through the scene
// dispatcher with the recorded quads and music calls of the headless backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "platform/draw.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/window.h"
#include "screens/logo_scene.h"
#include "screens/results_scene.h"
#include "screens/title_scene.h"
#include "shell/dispatch.h"
#include "support/test_support.h"
#include "world/player/player.h"

namespace vorlank {
namespace {

namespace headless = media::headless;
using headless::Quad;

// Equality is exact on doubles with no tolerance, so expected rectangles have to be values that
// the drawing reaches without rounding.
struct Rect {
    double x, y, w, h;
    bool operator==(const Rect&) const = default;
};

// Takes the smallest and largest corner on each axis, so the order in which a quad lists its
// corners makes no difference.
Rect screen_rect(const Quad& quad) {
    double x0 = quad.corners[0].x, x1 = x0, y0 = quad.corners[0].y, y1 = y0;
    for (const media::Vertex& c : quad.corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

// The same bounds over the texture coordinates. A mirrored sprite swaps its u values but keeps its
// bounds, so it gives the same rectangle as the unmirrored one.
Rect texel_rect(const Quad& quad) {
    double u0 = quad.corners[0].u, u1 = u0, v0 = quad.corners[0].v, v1 = v0;
    for (const media::Vertex& c : quad.corners) {
        u0 = std::min(u0, c.u), u1 = std::max(u1, c.u), v0 = std::min(v0, c.v), v1 = std::max(v1, c.v);
    }
    return Rect{u0, v0, u1 - u0, v1 - v0};
}

// The recorded textured quads drawn from this source rectangle.
std::vector<Quad> sprites_from(Rect source) {
    // Copies the matches in drawing order. The copies stay valid after the recording is cleared,
    // and the list is empty when nothing was drawn from the source.
    std::vector<Quad> found;
    for (const Quad& quad : headless::quads()) {
        if (quad.textured && texel_rect(quad) == source) found.push_back(quad);
    }
    return found;
}

bool color_is(const Quad& quad, int r, int g, int b, int a) {
    return quad.color[0] == r && quad.color[1] == g && quad.color[2] == b && quad.color[3] == a;
}

// Runs one frame with exactly these buttons pressed in it (hold 0), all others up.
void frame_pressing(std::initializer_list<int32_t> pressed) {
    // The release has to come before the presses, or it would wipe them out. Because hold is set
    // to 0 again on each call, two calls in a row with the same button count as two separate
    // presses, not as one button held down.
    for (int32_t b = BUTTON_LEFT; b <= BUTTON_ATTACK; ++b) buttons[b].hold = -1;
    for (int32_t b : pressed) buttons[b].hold = 0;
    run_scene_frame();
}

// Every button is up in these frames, so a press made just before lasts one frame only.
void frames(int count) {
    for (int i = 0; i < count; ++i) frame_pressing({});
}

// Runs no frame itself: the scene's entry happens in the next one. Whatever the entry reads, such
// as difficulty, score or save_data, has to be set before that frame.
void enter_scene(int32_t id) {
    scene = id;
    scene_enter = 1;
}

// Each test runs in a directory of its own: the logo scene writes "save" there.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state(1);
        set_default_save(save_data);
        // Saved before the assertion below, so TearDown has a directory to return to even when
        // mkdtemp fails and ends SetUp early.
        old_dir_ = std::filesystem::current_path();
        // A writable array, not a pointer to a literal, because mkdtemp overwrites the six X
        // characters in place with the name it chose.
        char pattern[] = "/tmp/vorlank_screens_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the temporary directory before deleting it, so the process is never left in a
        // directory that is gone.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path old_dir_, dir_;
};

// ---- wipe ----

TEST_F(ScreensTest, WipeClosesAndOpensInTwentyUpdates) {
    wipe_closing = 1;
    wipe_width = 0;
    // Each update moves the wipe by 16: 19 * 16 = 304, and the twentieth reaches 320. The update
    // after that has to hold at 320, not run on to 336.
    for (int i = 0; i < 19; ++i) update_wipe();
    EXPECT_EQ(wipe_width, 304);
    update_wipe();
    EXPECT_EQ(wipe_width, 320);
    update_wipe();
    EXPECT_EQ(wipe_width, 320) << "stops at the full width";

    wipe_closing = 0;
    // From 320 down, 19 updates leave 320 - 304 = 16. The next reaches 0, and the extra one shows
    // that the width does not go negative.
    for (int i = 0; i < 19; ++i) update_wipe();
    EXPECT_EQ(wipe_width, 16);
    update_wipe();
    update_wipe();
    EXPECT_EQ(wipe_width, 0) << "stops at nothing";
}

TEST_F(ScreensTest, WipeBandsAnchorAndDarkenWithWidth) {
    struct Case {
        int32_t closing, width, alpha;
    };
    // The alpha follows width * 255 / 320 rounded down: 160 gives 127.5 and so 127, 16 gives 12.75
    // and so 12, and the full 320 gives 255.
    for (const Case c : {Case{1, 160, 127}, Case{0, 160, 127}, Case{1, 320, 255}, Case{0, 16, 12}}) {
        SCOPED_TRACE(testing::Message() << "closing " << c.closing << " width " << c.width);
        headless::clear_quads();
        wipe_closing = c.closing;
        wipe_width = c.width;
        enable_texturing();
        draw_wipe();
        const std::vector<Quad> bands = headless::quads();
        // Eight bands of 30 cover the screen height of 240.
        ASSERT_EQ(bands.size(), 8u);
        for (size_t i = 0; i < bands.size(); ++i) {
            const Rect r = screen_rect(bands[i]);
            const int band = static_cast<int>(r.y) / 30;
            // Right-anchored bands come first; closing puts the even bands on the left.
            const bool right = i < 4;
            const bool even = band % 2 == 0;
            EXPECT_EQ(right, c.closing == 1 ? !even : even) << "band at y " << r.y;
            // A right-hand band ends at 320, so it starts at 320 minus the width: at width 16 it
            // starts at 304. A left-hand band starts at 0 whatever its width.
            EXPECT_EQ(r, (Rect{right ? 320.0 - c.width : 0.0, band * 30.0, double(c.width), 30.0}));
            EXPECT_FALSE(bands[i].textured);
            EXPECT_TRUE(color_is(bands[i], 0, 0, 0, c.alpha));
        }
        // A probe: the rectangle is recorded with the texturing state that draw_wipe left behind.
        fill_rect(0, 0, 1, 1);
        EXPECT_FALSE(headless::quads().back().textured) << "texturing is left off";
    }
}

TEST_F(ScreensTest, OpenWipeDrawsNothingAndKeepsTexturing) {
    wipe_width = 0;
    enable_texturing();
    draw_wipe();
    EXPECT_TRUE(headless::quads().empty());
    // The same probe as in the test above, with the opposite result: at width 0 draw_wipe leaves
    // the state as it found it, so texturing is still on.
    fill_rect(0, 0, 1, 1);
    EXPECT_TRUE(headless::quads().back().textured);
}

// ---- logo ----

// Frame skipping must not change the timing, only what is drawn.
TEST_F(ScreensTest, LogoWritesTheSaveAndHandsOverAfterExactly140Frames) {
    for (int skip_every_other : {0, 1}) {
        SCOPED_TRACE(skip_every_other ? "every other frame skipped" : "every frame drawn");
        // Without this the file from the first pass would still be there, and the second pass
        // could not show that the entry writes one.
        std::filesystem::remove("save");
        headless::reset();
        enter_scene(SCENE_LOGO);
        const uint64_t swaps_before = headless::swap_count();
        for (int f = 1; f <= 140; ++f) {
            // In the second pass the even frames are skipped, which is 70 of the 140.
            frame_skip = skip_every_other && f % 2 == 0 ? 1 : 0;
            // Checked before the frame runs, so the handover made by frame 140 itself is seen only
            // after the loop.
            ASSERT_EQ(scene, SCENE_LOGO) << "frame " << f;
            headless::clear_quads();
            // Input makes no difference to the logo.
            if (f % 3 == 0) {
                frame_pressing({BUTTON_JUMP});
            } else {
                frame_pressing({});
            }
            if (f == 1) {
                ASSERT_TRUE(std::filesystem::exists("save"));
                EXPECT_EQ(std::filesystem::file_size("save"), 1072u);
            }
            // A skipped frame must record no quads, so the colour checks below do not apply to it.
            // In the second pass this leaves out frames 16 and 100, while 15 and 47 are still
            // checked.
            if (frame_skip == 1) {
                EXPECT_TRUE(headless::quads().empty());
                continue;
            }
            const std::vector<Quad>& q = headless::quads();
            ASSERT_FALSE(q.empty());
            if (f == 15) {
                EXPECT_TRUE(color_is(q[0], 0, 0, 0, 255)) << "still black";
            }
            if (f == 16) {
                EXPECT_TRUE(color_is(q[0], 8, 8, 8, 255)) << "the fade to white starts";
            }
            // The levels fit a rise of 8 a frame: 8 on frame 16, and 31 frames later 8 + 31 * 8 =
            // 256, capped at 255.
            if (f == 47) {
                // The white is complete and the logo starts at level 0.
                ASSERT_EQ(q.size(), 2u);
                EXPECT_TRUE(color_is(q[0], 255, 255, 255, 255));
                EXPECT_TRUE(color_is(q[1], 255, 255, 255, 0));
                // The logo is centred on the 320 by 240 screen: 96 + 128 + 96 = 320 and 99 + 42 +
                // 99 = 240.
                EXPECT_EQ(screen_rect(q[1]), (Rect{96, 99, 128, 42}));
            }
            if (f == 100) {
                // The black cover is the last quad of the frame, drawn over the logo. Alpha 0
                // means that the fade out has not begun.
                EXPECT_TRUE(color_is(q.back(), 0, 0, 0, 0)) << "holding the logo";
            }
        }
        EXPECT_EQ(scene, SCENE_TITLE);
        EXPECT_EQ(scene_enter, 1);
        EXPECT_EQ(logo_level, 255);
        // A skipped frame does not swap either, so the second pass swaps only on its 70 odd
        // frames.
        EXPECT_EQ(headless::swap_count() - swaps_before, skip_every_other ? 70u : 140u);
    }
}

// ---- title ----

TEST_F(ScreensTest, TitleMenuCyclesThroughTheUnlockedEntries) {
    struct Case {
        int32_t cleared_easy, cleared_normal, start, button, expected;
    };
    // The cursor runs in a ring through -1, 0, 1 and, once unlocked, 2. Entry 2 needs both of the
    // lower difficulties cleared: with 1 and 1, down from 1 gives 2, but with 0 and 1 it wraps to
    // -1.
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
        // Set before the entry, which replaces a cursor on an entry that is not offered. The start
        // values of 2 therefore appear only in a case that has entry 2 unlocked.
        difficulty = c.start;
        enter_scene(SCENE_TITLE);
        frame_pressing({BUTTON_JUMP});  // opens the menu
        // The menu takes the direction on the frame right after it opens, although the panel has
        // only begun to rise.
        frame_pressing({c.button});
        EXPECT_EQ(difficulty, c.expected);
        EXPECT_EQ(sound_requests[SOUND_MENU_MOVE].requested, 1);
    }
}

TEST_F(ScreensTest, TitleEntryKeepsTheCursorOnAnOfferedEntry) {
    struct Case {
        int32_t cleared_normal, difficulty_before, unlocked, difficulty_after;
    };
    // A cursor on the locked entry 2 falls back to 0, not to the nearest offered entry 1. The
    // values -1 and 1 are offered here and stay.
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
    // A mark is shown only beside an entry that is offered: with 0, 0, 1 the cleared hard
    // difficulty earns none, and with 1, 0, 1 only the first mark appears. All three need hard
    // unlocked as well.
    const Case cases[] = {{{0, 0, 1}, 0, 0}, {{1, 0, 1}, 0, 1}, {{1, 1, 0}, 1, 2}, {{1, 1, 1}, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cleared " << c.cleared[0] << c.cleared[1] << c.cleared[2]);
        for (int d = 0; d < 3; ++d) save_data.cleared[d] = c.cleared[d];
        difficulty = 1;
        enter_scene(SCENE_TITLE);
        frame_pressing({BUTTON_JUMP});
        frames(4);  // the panel is fully up: slide 60, panel top 90
        // Drops the quads of the five frames before, so the counts below are those of a single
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
    EXPECT_TRUE(color_is(headless::quads()[0], 159, 207, 255, 255));
    // The title starts centred: 60 + 200 + 60 = 320 across and 90 + 60 + 90 = 240 down. Using
    // at(0) makes the test fail with an exception, not read past the end, when the sprite was not
    // drawn.
    EXPECT_EQ(screen_rect(sprites_from({0, 0, 200, 60}).at(0)), (Rect{60, 90, 200, 60}));
    frame_pressing({BUTTON_JUMP});
    // The slide gains 16 a frame, starting with the frame after the press. From 48 the step would
    // give 64, so it is capped at 60 and stays there.
    for (int32_t expected : {16, 32, 48, 60, 60}) {
        frames(1);
        EXPECT_EQ(menu_slide, expected);
    }
    headless::clear_quads();
    frames(1);
    // The title has risen by the full slide: 90 - 60 = 30.
    EXPECT_EQ(screen_rect(sprites_from({0, 0, 200, 60}).at(0)).y, 30);
    // The panel edge lies at 240 - 150.
    EXPECT_EQ(screen_rect(sprites_from({80, 96, 80, 8}).at(0)).y, 90);
    frame_pressing({BUTTON_ATTACK});
    EXPECT_EQ(menu_open, 0);
    EXPECT_EQ(sound_requests[SOUND_MENU_TOGGLE].requested, 1);
    frames(1);
    EXPECT_EQ(menu_slide, 44) << "the panel goes back down 16 a frame";
    // From 44 the slide goes to 28, then 12, and the last step of 16 is cut off at 0.
    frames(3);
    EXPECT_EQ(menu_slide, 0);
}

TEST_F(ScreensTest, TitleTimerWrapsAt19200) {
    enter_scene(SCENE_TITLE);
    frames(1);
    // Set after the entry frame, one step before the limit: the next update has to give 0, never
    // 19200.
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
        // Leftovers of an earlier run. The new run has to replace them with stage 0, score 0 and
        // three hearts.
        stage_index = 2;
        score = 777;
        player.hearts = 0;
        enter_scene(SCENE_TITLE);
        frames(25);  // the opening wipe is over
        frame_pressing({BUTTON_JUMP});
        // The log is emptied after the menu opens, so it can hold only what the confirmation
        // causes.
        headless::clear_music_log();
        if (with_attack) {
            frame_pressing({BUTTON_JUMP, BUTTON_ATTACK});
            EXPECT_EQ(menu_open, 0);
        } else {
            frame_pressing({BUTTON_JUMP});
        }
        EXPECT_EQ(sound_requests[SOUND_MENU_CONFIRM].requested, 1);
        EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"}));
        // After the confirming frame the wipe needs 20 updates of 16 to cover 320. The scene must
        // stay for 19 of them and change on the twentieth. The presses of down must not move the
        // chosen difficulty, which is checked at the end.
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
    EXPECT_TRUE(headless::music_log().empty());
    // The confirmation comes in the second frame, while the wipe is still opening. Closing
    // therefore starts from a partly covered screen and 19 frames are enough, where a fully open
    // one takes 20.
    frames(19);
    EXPECT_EQ(scene, SCENE_RANKING);
    EXPECT_EQ(difficulty, MENU_RANKING);
}

// ---- results ----

// The text quads of one line: glyphs 16 wide in a row starting at (x, y).
std::vector<Quad> text_line_at(double x, double y) {
    // The next glyph is expected at x plus 16 for each one found, so glyphs count only when drawn
    // from left to right: from x 128 the second must be at 144. A gap ends the line, and a quad of
    // another size or height on the screen is passed over.
    std::vector<Quad> line;
    for (const Quad& quad : headless::quads()) {
        const Rect r = screen_rect(quad);
        if (r.y == y && r.h == 24 && r.w == 16 && r.x == x + 16.0 * line.size()) line.push_back(quad);
    }
    return line;
}

TEST_F(ScreensTest, ResultsEnterTheRunAndHighlightItsRow) {
    struct Case {
        int32_t run_difficulty, run_score, rank;
        int32_t table[3];
    };
    // The tables start at 3000, 2000, 1000. A score of 2500 goes in at rank 1 and pushes out the
    // 1000. A score equal to the last entry does not enter, so its rank is -1 and the table is
    // unchanged.
    const Case cases[] = {
        {0, 2500, 1, {3000, 2500, 2000}},
        {1, 1000, -1, {3000, 2000, 1000}},
        {2, 99999999, 0, {99999999, 3000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.run_difficulty << " score " << c.run_score);
        // Renewed for each case, because entering the results writes the run into the save.
        set_default_save(save_data);
        difficulty = c.run_difficulty;
        score = c.run_score;
        headless::clear_music_log();
        enter_scene(SCENE_RESULTS);
        frames(1);
        EXPECT_EQ(save_data.cleared[c.run_difficulty], 1);
        EXPECT_EQ(new_rank, c.rank);
        for (int r = 0; r < 3; ++r) EXPECT_EQ(save_data.high_scores[c.run_difficulty][r], c.table[r]);
        const std::vector<std::string>& log = headless::music_log();
        const auto load = std::find(log.begin(), log.end(), "load data/bgm4.ogg");
        ASSERT_NE(load, log.end());
        // Checked before load[1] is read: a load that is the last call in the log has nothing
        // after it.
        ASSERT_NE(load + 1, log.end());
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix and ignores the rest of the entry.
        EXPECT_EQ(load[1].rfind("play -1", 0), 0u) << "looped";
        // With the entry frame this makes 19 frames and the page is still moving. It arrives on
        // the twentieth.
        frames(18);
        EXPECT_GT(results_slide, 0);
        frames(1);
        EXPECT_EQ(results_slide, 0);
        EXPECT_EQ(results_flash, 0);
        headless::clear_quads();
        frames(1);
        for (int r = 0; r < 3; ++r) {
            // Each row lies 8 further right and 24 further down, so row 2 starts at 144, 132.
            const std::vector<Quad> row = text_line_at(128 + 8 * r, 84 + 24 * r);
            ASSERT_EQ(row.size(), 10u) << "row " << r << ": digit, blank, eight digits";
            // With rank -1 no row matches, and all three must have the plain colour.
            const bool highlighted = r == c.rank;
            EXPECT_TRUE(highlighted ? color_is(row[0], 0, 95, 191, 255) : color_is(row[0], 0, 0, 191, 255))
                << "row " << r;
        }
        // The run's own score is on the visible page, below the table.
        const std::vector<Quad> own = text_line_at(184, 180);
        ASSERT_EQ(own.size(), 8u);
        EXPECT_TRUE(color_is(own[0], 0, 95, 191, 255));
        for (const Quad& quad : headless::quads()) EXPECT_LE(screen_rect(quad).y + screen_rect(quad).h, 240);
    }
}

TEST_F(ScreensTest, ResultsReachTheDiskBeforeThePlayerLeaves) {
    // Quitting on the results page must not lose the run: "save" already holds it.
    set_default_save(save_data);
    difficulty = 1;
    score = 2500;
    enter_scene(SCENE_RESULTS);
    frames(1);
    SaveData on_disk{};
    std::ifstream in(SAVE_PATH, std::ios::binary);
    // Reads the whole file. If it does not exist the vector is empty, and the size check stops the
    // test before decoding.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), static_cast<size_t>(SAVE_FILE_SIZE));
    decode_save(bytes.data(), bytes.size(), on_disk);
    EXPECT_EQ(on_disk.cleared[1], 1);
    EXPECT_EQ(on_disk.high_scores[1][1], 2500);
}

TEST_F(ScreensTest, ResultsTakeOnlyAPressMadeOnceThePageHasArrived) {
    score = 0;
    enter_scene(SCENE_RESULTS);
    // Set by hand and run directly, because frame_pressing would turn the held button into a new
    // press with hold 0.
    buttons[BUTTON_JUMP].hold = 30;  // held from play
    run_scene_frame();
    for (int f = 2; f <= 19; ++f) frame_pressing({BUTTON_JUMP});  // presses while it moves
    EXPECT_EQ(wipe_closing, 0);
    buttons[BUTTON_JUMP].hold = 5;
    for (int f = 0; f < 30; ++f) {
        // The hold counts from 6 to 35 and never passes through 0, so these frames contain no new
        // press although the page has arrived.
        ++buttons[BUTTON_JUMP].hold;
        run_scene_frame();
    }
    EXPECT_EQ(wipe_closing, 0) << "a button held on never counts";
    headless::clear_music_log();
    frame_pressing({BUTTON_JUMP});
    EXPECT_EQ(wipe_closing, 1);
    EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"}));
    frames(19);
    EXPECT_EQ(scene, SCENE_RESULTS);
    frames(1);
    EXPECT_EQ(scene, SCENE_LOGO);
    EXPECT_EQ(scene_enter, 1);
}

TEST_F(ScreensTest, ResultsOfADifficultyWithoutTableTouchNoTable) {
    difficulty = 3;  // the stage flow sends unknown difficulties to the results too
    score = 5000;
    // A copy of the whole save, so that a write through an index of 3 into either of the
    // three-entry arrays shows up as a difference wherever it lands in the save.
    const SaveData before = save_data;
    enter_scene(SCENE_RESULTS);
    frames(25);
    EXPECT_EQ(new_rank, -1);
    EXPECT_EQ(std::memcmp(&before, &save_data, sizeof before), 0);
}

// ---- ranking ----

TEST_F(ScreensTest, RankingShowsEveryTableInItsBlock) {
    // A score of five digits still fills the field of eight, so this row too must give ten quads.
    save_data.high_scores[2][1] = 12345;
    enter_scene(SCENE_RANKING);
    frames(1);
    for (int d = 0; d < 3; ++d) {
        for (int r = 0; r < 3; ++r) {
            // Each difficulty has a block 80 high, with its rows stepped as in the results:
            // difficulty 1, row 2 starts at 144, 132.
            const std::vector<Quad> line = text_line_at(128 + 8 * r, 80 * d + 24 * r + 4);
            ASSERT_EQ(line.size(), 10u) << "difficulty " << d << " row " << r;
            EXPECT_TRUE(color_is(line[0], 255, 255, 255, 255));
        }
        EXPECT_FALSE(text_line_at(8, 80 * d + 4).empty()) << "the name of difficulty " << d;
    }
}

TEST_F(ScreensTest, RankingLeavesWithinTwentyFramesOfAPressDuringTheOpening) {
    enter_scene(SCENE_RANKING);
    frames(2);
    // The opening has taken two steps from full cover: 320 - 2 * 16 = 288.
    EXPECT_EQ(wipe_width, 288);
    headless::clear_music_log();
    frame_pressing({BUTTON_JUMP});
    EXPECT_EQ(headless::music_log(), (std::vector<std::string>{"fade 250"}));
    int frames_to_leave = 0;
    // The limit of 40 ends the loop if the scene never leaves, so the test fails and does not
    // hang.
    while (scene == SCENE_RANKING && frames_to_leave < 40) {
        frames(1);
        ++frames_to_leave;
    }
    EXPECT_EQ(scene, SCENE_LOGO);
    EXPECT_EQ(frames_to_leave, 3) << "272 on the press, then 288, 304, 320";
}

}  // namespace
}  // namespace vorlank
