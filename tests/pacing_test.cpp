// Frame pacing on the fake clock, the quit check and the start-up of the platform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/draw.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "support/test_support.h"

namespace vorlank {
namespace {

namespace headless = media::headless;

// Checks the frame schedule, the quit poll, start-up, window events and texture recovery against a
// headless platform whose clock moves only when told to, so each timing is exact. The pacing tests
// advance the clock by the work time, call pace_frame and read back the tick and the time slept;
// the RunDueFrames tests set the clock and count callbacks instead. Input tests queue events first
// and then poll. The schedule, the clock and the delay total are shared state, so each test begins
// with reset_game_state.
constexpr uint32_t START_TICK = 1000;
// Must stay well below a 16 ms slot, so that a quick pass has time left to wait out and can also
// regain time after a late one.
constexpr uint32_t QUICK_FRAME_MS = 5;

class PacingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::reset_game_state();
        headless::set_ticks(START_TICK);
    }

    // One main-loop pass whose work takes work_ms; returns the tick the next pass starts at
    // and how long pace_frame slept.
    struct Pass {
        uint32_t next_start;
        uint64_t slept;
    };
    // The clock moves before pace_frame runs, as if the frame's work had just ended. The delay
    // total is cumulative since the reset, so the pass's own sleep is the difference of two
    // readings.
    Pass run_pass(uint32_t work_ms) {
        headless::advance_ticks(work_ms);
        const uint64_t before = headless::total_delay_ms();
        pace_frame(1);
        return Pass{media::ticks(), headless::total_delay_ms() - before};
    }

    // Returns passes + 1 ticks, since the start of the first pass goes in before the loop. It also
    // checks that no pass asks for a skipped draw, so use it only where the schedule is being met.
    std::vector<uint32_t> quick_frame_starts(int passes) {
        std::vector<uint32_t> starts{media::ticks()};
        for (int i = 0; i < passes; ++i) {
            starts.push_back(run_pass(QUICK_FRAME_MS).next_start);
            EXPECT_EQ(frame_skip, 0) << "pass " << i;
        }
        return starts;
    }
};

// Gives the distances between neighbouring starts, beginning with the pair at from and from + 1.
// The subtraction is unsigned, so a pair on either side of the clock wrap still gives its true
// distance.
std::vector<uint32_t> gaps(const std::vector<uint32_t>& starts, size_t from) {
    std::vector<uint32_t> result;
    for (size_t i = from + 1; i < starts.size(); ++i) result.push_back(starts[i] - starts[i - 1]);
    return result;
}

TEST_F(PacingTest, QuickFramesSettleOnSeventeenSeventeenSixteen) {
    // The first call finds frame_due at 0: it does not wait, it only restarts the schedule.
    const std::vector<uint32_t> starts = quick_frame_starts(10);
    // The work takes 1000 to 1005 and one 2 ms sleep ends at 1007, from where the new schedule
    // counts.
    EXPECT_EQ(starts[1] - starts[0], QUICK_FRAME_MS + 2);
    // Starting at index 1 leaves out the restart gap of 7. Three slots add up to 50 ms, which is
    // how whole milliseconds average 60 frames a second.
    EXPECT_EQ(gaps(starts, 1), (std::vector<uint32_t>{17, 16, 17, 17, 16, 17, 17, 16, 17}));
}

TEST_F(PacingTest, SlowFrameSkipsTheNextDrawAndCatchesUpWithinTheSchedule) {
    quick_frame_starts(4);
    // Read before the slow pass, because every later slot is measured from this tick.
    const uint32_t due_before = frame_due;

    // With due_before as 0, the pass ends at 42 while its slot was at 17, so it is late and asks
    // for a skipped draw.
    const Pass slow = run_pass(40);
    EXPECT_EQ(slow.slept, 2u) << "a late frame leaves the wait loop after the first sleep";
    EXPECT_EQ(frame_skip, 1);

    // Late passes return at once until the schedule, which was kept, is met again.
    std::vector<Pass> after;
    // Counting on from 42, the passes reach 49 against slot 33, then 56 against slot 50, both
    // late. The third finishes its work at 61 and can wait for slot 67, so it sleeps 6 ms.
    for (int i = 0; i < 6; ++i) after.push_back(run_pass(QUICK_FRAME_MS));
    EXPECT_EQ(frame_skip, 0);
    EXPECT_EQ(after[0].slept, 2u);
    EXPECT_EQ(after[1].slept, 2u);
    EXPECT_GT(after[2].slept, 2u);
    // Slots after due_before: phases 2, 0, 1, 2, 0, 1, 2 -> 17 + 16 + 17 + 17 + 16 + 17 + 17.
    EXPECT_EQ(after.back().next_start, due_before + 117);
}

TEST_F(PacingTest, LongStallRestartsTheScheduleWithoutABurst) {
    quick_frame_starts(4);
    const Pass stall = run_pass(200);
    // Unlike the 40 ms frame, this delay is too long to make up: the schedule restarts at the
    // current tick and no draw is skipped.
    EXPECT_EQ(frame_due, stall.next_start) << "the backlog is dropped, not caught up";
    EXPECT_EQ(frame_skip, 0);

    std::vector<uint32_t> starts{stall.next_start};
    for (int i = 0; i < 6; ++i) starts.push_back(run_pass(QUICK_FRAME_MS).next_start);
    for (uint32_t gap : gaps(starts, 0)) {
        EXPECT_TRUE(gap == 16 || gap == 17) << "gap " << gap;
    }
}

TEST_F(PacingTest, ClockWrapResetsTheScheduleInsteadOfWaiting) {
    // The clock wrapped while a slot near the top of the 32-bit range was pending.
    frame_due = 0xFFFFFFF0u;
    headless::set_ticks(5);
    pace_frame(1);
    // One sleep takes the clock from 5 to 7. Waiting for the old slot instead would last almost
    // the whole 32-bit range.
    EXPECT_EQ(headless::total_delay_ms(), 2u);
    EXPECT_EQ(frame_due, 7u);
    EXPECT_EQ(frame_skip, 0);
    // The next pass waits out a whole slot from there, not mistaking it for another wrap.
    headless::advance_ticks(QUICK_FRAME_MS);
    pace_frame(1);
    EXPECT_EQ(media::ticks(), 7u + 17u);
    EXPECT_EQ(frame_due, 7u + 17u);
}

TEST_F(PacingTest, SteadyPlayAcrossTheClockWrapKeepsGoing) {
    // This is 256 ms before the wrap, so the 40 measured passes, about 667 ms, cross it with many
    // frames to spare.
    headless::set_ticks(0xFFFFFF00u);
    quick_frame_starts(3);
    std::vector<uint32_t> starts{media::ticks()};
    for (int i = 0; i < 40; ++i) {
        const Pass pass = run_pass(QUICK_FRAME_MS);
        // An assertion that ends the test, since a pass that slept longer than a slot has lost the
        // schedule and later gaps would mean nothing.
        ASSERT_LE(pass.slept, 17u) << "pass " << i;
        starts.push_back(pass.next_start);
    }
    EXPECT_LT(starts.back(), 0x1000u) << "the clock has wrapped";
    // There are 41 starts, so this begins at index 34 and gives the last six gaps. The gap at the
    // wrap itself is left out because the schedule may restart there.
    const std::vector<uint32_t> tail = gaps(starts, starts.size() - 7);
    uint32_t sum = 0;
    for (uint32_t gap : tail) {
        EXPECT_TRUE(gap == 16 || gap == 17) << "gap " << gap;
        sum += gap;
    }
    // Any six gaps in a row hold two of 16 and four of 17, so the sum does not depend on where in
    // the round the tail begins.
    EXPECT_EQ(sum, 100u) << "six frames after the wrap take two 50 ms rounds";
}

int32_t frames_in_step = 0;
// Returning true lets run_due_frames go on to further due frames. The counter is global, so
// callers zero it before each step they measure.
bool count_frame() {
    ++frames_in_step;
    return true;
}

// The browser calls the step at the display's refresh rate, its ticks rounded down to the
// millisecond; the game keeps 60 frames a second whatever that rate is.
TEST(RunDueFrames, KeepsSixtyFramesASecondAtAnyRefreshRate) {
    struct DisplayCase {
        const char* name;
        double hz;
        int32_t most_in_one_step;
    };
    // At 24 Hz a step covers about 41.7 ms, or two and a half frames, so some steps must run
    // three. At 144 Hz many steps run none.
    const DisplayCase cases[] = {
        {"60 Hz", 60.0, 1}, {"59.94 Hz", 59.94, 1}, {"144 Hz", 144.0, 1}, {"30 Hz", 30.0, 2}, {"24 Hz", 24.0, 3}};
    constexpr int SECONDS = 5;
    for (const DisplayCase& c : cases) {
        test::reset_game_state();
        int32_t frames = 0;
        int32_t most = 0;
        for (int call = 0; call < static_cast<int>(c.hz * SECONDS); ++call) {
            // Computed from the call number rather than added up, so rounding never accumulates.
            // At 60 Hz the ticks are 1000, 1016, 1033 and 1050: uneven gaps, yet no step may run
            // two frames.
            headless::set_ticks(START_TICK + static_cast<uint32_t>(call * 1000.0 / c.hz));
            frames_in_step = 0;
            EXPECT_EQ(run_due_frames(count_frame), frames_in_step);
            frames += frames_in_step;
            most = std::max(most, frames_in_step);
        }
        EXPECT_NEAR(frames, 60 * SECONDS, 2) << c.name;
        EXPECT_EQ(most, c.most_in_one_step) << c.name;
        EXPECT_EQ(headless::total_delay_ms(), 0u) << c.name << ": the step never sleeps";
    }
}

TEST(RunDueFrames, StallRunsABoundedCatchUpThenDropsTheBacklog) {
    test::reset_game_state();
    headless::set_ticks(START_TICK);
    frames_in_step = 0;
    run_due_frames(count_frame);
    EXPECT_EQ(frames_in_step, 1) << "the first frame runs at once";
    headless::advance_ticks(40);
    frames_in_step = 0;
    // Slots at 17 and 33 ms have passed by 40, and the next is at 50, hence two frames.
    run_due_frames(count_frame);
    EXPECT_EQ(frames_in_step, 2) << "a late call runs the missed slot too";
    headless::advance_ticks(1000);
    frames_in_step = 0;
    run_due_frames(count_frame);
    EXPECT_EQ(frames_in_step, 1) << "a long stall restarts the schedule, no burst";
    EXPECT_EQ(frame_skip, 0);
    headless::advance_ticks(17);
    frames_in_step = 0;
    run_due_frames(count_frame);
    EXPECT_EQ(frames_in_step, 1);
}

// Returning false ends the game; the frame is still counted.
bool stop_game() {
    ++frames_in_step;
    return false;
}

TEST(RunDueFrames, StopsWhenTheFrameEndsTheGame) {
    test::reset_game_state();
    headless::set_ticks(START_TICK);
    run_due_frames(count_frame);
    headless::advance_ticks(60);
    frames_in_step = 0;
    // By 60 ms the slots at 17, 33 and 50 have passed, but the first callback returns false and
    // the others do not run. The result includes the frame that ended the game.
    EXPECT_EQ(run_due_frames(stop_game), 1);
}

TEST(PollQuitEvents, StopsAtEscapeOrCloseAndDropsOtherEvents) {
    using media::EventKind;
    const int other_key = 'a';
    struct QueuedEvent {
        EventKind kind;
        int key;
    };
    struct Case {
        const char* name;
        std::vector<QueuedEvent> queued;
        int32_t expected;
        size_t left_queued;  // events poll_quit_events must leave for later
    };
    const Case cases[] = {
        {"empty queue", {}, 0, 0},
        {"other events only",
         {{EventKind::key_down, other_key}, {EventKind::other, 0}, {EventKind::mouse_down, 0}},
         0,
         0},
        {"escape among keys",
         {{EventKind::key_down, other_key},
          {EventKind::key_down, KEY_ESCAPE},
          {EventKind::key_down, other_key},
          {EventKind::other, 0}},
         1,
         2},
        {"close button", {{EventKind::other, 0}, {EventKind::quit, 0}}, 1, 0},
    };
    for (const Case& c : cases) {
        test::reset_game_state();
        for (const QueuedEvent& event : c.queued) headless::push_event(media::Event{event.kind, event.key});
        EXPECT_EQ(poll_quit_events(), c.expected) << c.name;
        // Counting what is left also empties the queue. In the escape case the key before it is
        // dropped, escape itself is consumed, and the two events behind it remain.
        size_t left = 0;
        while (media::poll_event().kind != EventKind::none) ++left;
        EXPECT_EQ(left, c.left_queued) << c.name;
    }
}

TEST(InitPlatform, OpensTheWindowAudioAndInputAsAsked) {
    for (int32_t fullscreen : {0, 1}) {
        test::reset_game_state();
        // Clears what an earlier start-up may have built, so the check on the table below proves
        // that this call filled it.
        for (double& value : sin_table) value = 0;
        init_platform("Vorlank", 640, 480, fullscreen, 1);
        EXPECT_TRUE(headless::video_mode_set());
        EXPECT_EQ(headless::video_width(), 640);
        EXPECT_EQ(headless::video_height(), 480);
        EXPECT_EQ(headless::video_fullscreen(), fullscreen == 1);
        EXPECT_EQ(headless::caption(), "Vorlank");
        EXPECT_FALSE(headless::cursor_shown());
        EXPECT_TRUE(headless::audio_open());
        EXPECT_EQ(buttons[BUTTON_JUMP].bindings[0], 122);
        EXPECT_EQ(buttons[BUTTON_JUMP].hold, -1);
        EXPECT_NE(sin_table[64], 0.0) << "angle tables built";
    }
    test::reset_game_state();
    init_platform("Vorlank", 640, 480, 0, 0);
    // The last argument decides the cursor: 1 hid it in the loop above, 0 leaves it visible.
    EXPECT_TRUE(headless::cursor_shown());
}

// Window events: mouse positions come in the logical space, and Alt+Enter and F11 switch
// full screen on the spot without reaching the caller.
TEST(WindowEvents, MapTheMouseAndSwitchFullScreen) {
    test::reset_game_state();
    init_platform("Vorlank", 640, 480, 0, 1);
    using media::EventKind;
    headless::push_mouse(EventKind::mouse_down, 639, 479, 1);
    headless::push_key(KEY_F11);
    headless::push_key(KEY_RETURN, true);  // Alt+Enter
    headless::push_key(KEY_RETURN);        // Enter alone is an ordinary key
    headless::push_key(KEY_KP_ENTER, true);
    WindowEvent event = next_window_event();
    EXPECT_EQ(event.kind, WindowEventKind::mouse_down);
    // The 640 by 480 window maps to half-size logical coordinates, rounded down: 639 becomes 319
    // and 479 becomes 239.
    EXPECT_EQ(event.x, 319);
    EXPECT_EQ(event.y, 239);
    EXPECT_EQ(event.button, 1);
    event = next_window_event();
    EXPECT_EQ(event.kind, WindowEventKind::key_down) << "F11 and Alt+Enter were taken on the way";
    EXPECT_EQ(event.key, KEY_RETURN);
    // Events are handled only as they are reached. The keypad Enter is still queued here, so just
    // F11 and the first Alt+Enter have taken effect; the next call takes it and then finds the
    // queue empty.
    EXPECT_FALSE(headless::video_fullscreen()) << "on, then off again";
    EXPECT_EQ(next_window_event().kind, WindowEventKind::none);
    EXPECT_TRUE(headless::video_fullscreen()) << "keypad Enter with Alt switched it on";
    EXPECT_EQ(fullscreen_on, 1);
    EXPECT_EQ(poll_quit_events(), 0);
    headless::push_key(KEY_F11);
    headless::push_key(KEY_ESCAPE);
    EXPECT_EQ(poll_quit_events(), 1) << "the main loop's poll switches too";
    EXPECT_EQ(fullscreen_on, 0);
}

// A driver that sets the mode anew loses the GL context: every loaded texture is uploaded
// again, from the texels kept at loading, and the slots take the new names.
TEST(WindowEvents, ANewContextGetsTheTexturesBack) {
    test::reset_game_state();
    // Must be on before the textures are loaded, as the later comparisons need their first
    // uploads.
    headless::set_recording(true);
    init_platform("Vorlank", 640, 480, 0, 1);
    // The process id keeps test runs at the same time from sharing a file.
    const std::string path = "/tmp/vorlank-context-" + std::to_string(getpid());
    IndexedImage image{};
    image.width = 20;
    image.height = 10;
    std::vector<uint8_t> pixels(200);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 7);
    for (int i = 0; i < 768; ++i) image.palette[i] = static_cast<uint8_t>(i * 5);
    image.pixels = pixels.data();
    ASSERT_EQ(write_indexed_image(path.c_str(), image), 0);
    load_texture(3, path.c_str(), 1);
    load_texture(80, path.c_str(), 0);
    // With the file gone, the second upload cannot come from disk and has to use the texels in
    // memory.
    std::remove(path.c_str());
    ASSERT_EQ(headless::uploads().size(), 2u);
    // Copies, not references, because the new upload overwrites the names in these slots.
    const TextureSlot before3 = textures[3], before80 = textures[80];

    set_fullscreen(1);
    EXPECT_EQ(headless::uploads().size(), 2u) << "the context survived: nothing to upload";
    set_fullscreen(0);

    headless::set_mode_change_loses_context(true);
    set_fullscreen(1);
    EXPECT_EQ(fullscreen_on, 1);
    const auto& uploads = headless::uploads();
    ASSERT_EQ(uploads.size(), 4u);
    // Uploads 2 and 3 repeat 0 and 1 in slot order, each with its own pixels, although the two
    // loads differed in their last argument.
    EXPECT_EQ(uploads[2].rgba, uploads[0].rgba);
    EXPECT_EQ(uploads[3].rgba, uploads[1].rgba);
    EXPECT_EQ(uploads[2].width, before3.tex_width);
    EXPECT_EQ(textures[3].gl_name, uploads[2].name);
    EXPECT_EQ(textures[80].gl_name, uploads[3].name);
    EXPECT_NE(textures[3].gl_name, before3.gl_name);
    EXPECT_EQ(textures[80].image_width, before80.image_width);
}

TEST(InitPlatform, NoDisplayEndsWithOneLineAndStatusOne) {
    test::reset_game_state();
    headless::set_no_display(true);
    // The exit happens in a child process, so the test program survives. The pattern is matched
    // against the child's standard error and allows one line only.
    EXPECT_EXIT(init_platform("Vorlank", 640, 480, 0, 1), ::testing::ExitedWithCode(1),
                "^vorlank: no display to show the window on [^\n]*\n$");
    // The child's exit leaves this process's flag set, so it is cleared here for the tests that
    // follow.
    headless::set_no_display(false);
}

}  // namespace
}  // namespace vorlank
