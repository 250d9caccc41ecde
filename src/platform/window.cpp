// Window and GL set-up at start-up, the quit check, and the 60 Hz frame pacing.
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/draw.h"
#include "platform/images.h"
#include "platform/input.h"
#include "platform/media/media.h"
#include "platform/platform_state.h"

namespace vorlank {

namespace {

constexpr const char* ICON_PATH = "data/icon.bmp";
constexpr int AUDIO_FREQUENCY = 22050;
constexpr int AUDIO_CHANNELS = 2;
constexpr int AUDIO_CHUNK_FRAMES = 1024;
constexpr int EXIT_MEDIA_FAILURE = 1;

// Frames of 17, 17 and 16 ms in turn make 50 ms per 3 frames: 60 per second.
constexpr uint32_t FRAME_PHASES = 3;
constexpr uint32_t SHORT_FRAME_MS = 16;
constexpr uint32_t LONG_FRAME_MS = 17;
constexpr uint32_t FIRST_SLEEP_MS = 2;
constexpr uint32_t POLL_SLEEP_MS = 1;
// The last millisecond of a wait is polled in naps: a 1 ms sleep wakes up to about a
// millisecond after the clock turns, and the frame's start with it.
constexpr uint32_t NAP_WITHIN_MS = 1;
constexpr uint32_t BACKLOG_LIMIT_MS = 50;  // further behind than this, the schedule restarts
constexpr uint32_t SKIP_LATENESS_MS = 16;  // later than this, the next frame is not drawn

// The video mode open_window set, for mapping mouse positions and for the switch to full
// screen: the device's set-up, which play never changes, so not in the platform's record.
int32_t video_width = 0, video_height = 0;
// The GL state every drawing relies on; set again whenever the context is new.
void set_gl_state() {
    // y grows downward: bottom 240, top 0.
    media::projection_ortho(0, LOGICAL_WIDTH, LOGICAL_HEIGHT, 0, 0, 1);
    // Under this projection only clockwise quads survive, so negative sizes vanish.
    media::cull_front_faces();
    media::enable_alpha_blend();
}

bool fullscreen_toggle(const media::Event& event) {
    if (event.kind != media::EventKind::key_down) return false;
    return event.key == KEY_F11 || (event.alt && (event.key == KEY_RETURN || event.key == KEY_KP_ENTER));
}

int32_t logical(int position, int32_t logical_side, int32_t video_side) {
    return video_side > 0 ? static_cast<int32_t>(static_cast<int64_t>(position) * logical_side / video_side) : 0;
}

// No icon is no problem; an unsuitable one is left out with a word on why.
void set_window_icon() {
    std::string problem;
    switch (check_window_icon(ICON_PATH, problem)) {
        case IconCheck::usable: media::set_icon_from_bmp(ICON_PATH); break;
        case IconCheck::missing: break;
        case IconCheck::unsuitable:
            std::fprintf(stderr, "vorlank: %s %s; the window goes without an icon\n", ICON_PATH, problem.c_str());
            break;
    }
}

}  // namespace

void init_platform(const char* caption, int32_t width, int32_t height, int32_t fullscreen, int32_t hide_cursor) {
    open_window(caption, width, height, fullscreen, hide_cursor);
    open_audio_and_joysticks();
}

void open_window(const char* caption, int32_t width, int32_t height, int32_t fullscreen, int32_t hide_cursor) {
    // A game with no display would run unseen until killed: one line says why it stops.
    const int started = media::init();
    if (started == media::INIT_NO_DISPLAY) {
        std::fprintf(stderr,
                     "vorlank: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                     "names one that answers)\n");
        std::exit(EXIT_MEDIA_FAILURE);
    }
    if (started < 0) {
        std::fprintf(stderr, "vorlank: the media layer did not start: %s\n", media::error_text());
        std::exit(EXIT_MEDIA_FAILURE);
    }
    media::set_caption(caption, "");
    set_window_icon();
    std::atexit(media::shutdown);
    if (!media::set_video_mode(width, height, fullscreen > 0)) {
        std::fprintf(stderr, "vorlank: the window could not be opened: %s\n", media::error_text());
        std::exit(EXIT_MEDIA_FAILURE);
    }
    video_width = width;
    video_height = height;
    fullscreen_on = fullscreen > 0 ? 1 : 0;
    if (hide_cursor > 0) media::show_cursor(false);
    set_gl_state();
    reset_bindings();
    build_trig_tables();
}

void open_audio_and_joysticks() {
    media::open_audio(AUDIO_FREQUENCY, AUDIO_CHANNELS, AUDIO_CHUNK_FRAMES);  // silent without a device
    open_joysticks();
}

void set_fullscreen(int32_t on) {
    bool new_context = false;
    if (media::set_fullscreen(video_width, video_height, on > 0, new_context)) fullscreen_on = on > 0 ? 1 : 0;
    if (!new_context) return;
    set_gl_state();
    restore_textures();
}

void show_mouse_cursor(int32_t show) { media::show_cursor(show > 0); }

uint32_t current_tick() { return media::ticks(); }

WindowEvent next_window_event() {
    for (;;) {
        const media::Event event = media::poll_event();
        if (fullscreen_toggle(event)) {
            set_fullscreen(fullscreen_on == 1 ? 0 : 1);
            continue;
        }
        WindowEvent taken{WindowEventKind::other, event.key, logical(event.x, LOGICAL_WIDTH, video_width),
                          logical(event.y, LOGICAL_HEIGHT, video_height), event.button};
        switch (event.kind) {
            case media::EventKind::none: taken.kind = WindowEventKind::none; break;
            case media::EventKind::key_down: taken.kind = WindowEventKind::key_down; break;
            case media::EventKind::mouse_down: taken.kind = WindowEventKind::mouse_down; break;
            case media::EventKind::mouse_up: taken.kind = WindowEventKind::mouse_up; break;
            case media::EventKind::quit: taken.kind = WindowEventKind::quit; break;
            case media::EventKind::other: break;
        }
        return taken;
    }
}

int32_t poll_quit_events() {
    for (;;) {
        const WindowEvent event = next_window_event();
        if (event.kind == WindowEventKind::none) return 0;
        // Later events stay queued.
        if (event.kind == WindowEventKind::quit) return 1;
        if (event.kind == WindowEventKind::key_down && event.key == KEY_ESCAPE) return 1;
    }
}

void pace_frame(int32_t frames) {
    begin_frame_wait(frames);
    media::delay(FIRST_SLEEP_MS);
    uint32_t now;
    for (;;) {
        now = media::ticks();
        if (frame_wait_over(now)) break;
        if (frame_due + frame_length - now <= NAP_WITHIN_MS) {
            media::nap();
        } else {
            media::delay(POLL_SLEEP_MS);
        }
    }
    end_frame_wait(now);
}

void begin_frame_wait(int32_t frames) {
    frame_count = static_cast<uint32_t>(frames);
    frame_phase += 1;
    if (frame_phase >= FRAME_PHASES) frame_phase = 0;
    frame_length = (frame_phase == 0 ? SHORT_FRAME_MS : LONG_FRAME_MS) * frame_count;
}

// now < frame_due only when the 32-bit clock has wrapped: stop waiting then.
bool frame_wait_over(uint32_t now) { return now >= frame_due + frame_length || now < frame_due; }

void end_frame_wait(uint32_t now) {
    if (now < frame_due) {
        // The clock wrapped: restart the schedule at the current tick. A frame_due left
        // ahead of the clock would look like another wrap to every later call, and the
        // game would run unpaced from then on.
        frame_due = media::ticks();
    } else {
        frame_due += frame_length;
    }
    // Drop a backlog instead of catching up with a burst of frames.
    if (now > frame_due + BACKLOG_LIMIT_MS * frame_count) frame_due = media::ticks();
    frame_skip = now > frame_due + SKIP_LATENESS_MS * frame_count ? 1 : 0;
}

int32_t run_due_frames(bool (*frame)()) {
    int32_t ran = 0;
    while (ran < STEP_CATCH_UP_FRAMES) {
        const uint32_t now = media::ticks() + STEP_SLACK_MS;
        if (!frame_wait_over(now)) break;
        end_frame_wait(now);
        ++ran;
        if (!frame()) break;
        begin_frame_wait(1);
    }
    return ran;
}

void clear_screen() { media::clear(); }

void present_screen() { media::swap(); }

}  // namespace vorlank
