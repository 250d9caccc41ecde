// Window and GL set-up at start-up, the quit check, and the 60 Hz frame pacing.
#include "platform/window.h"

#include <cstdlib>

#include "platform/draw.h"
#include "platform/input.h"
#include "platform/media/media.h"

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
constexpr uint32_t BACKLOG_LIMIT_MS = 50;  // further behind than this, the schedule restarts
constexpr uint32_t SKIP_LATENESS_MS = 16;  // later than this, the next frame is not drawn

}  // namespace

void init_platform(const char* caption, int32_t width, int32_t height, int32_t fullscreen,
                   int32_t hide_cursor) {
    if (media::init() < 0) std::exit(EXIT_MEDIA_FAILURE);
    media::set_caption(caption, "");
    media::set_icon_from_bmp(ICON_PATH);  // no icon is no problem
    std::atexit(media::shutdown);
    if (!media::set_video_mode(width, height, fullscreen > 0)) std::exit(EXIT_MEDIA_FAILURE);
    if (hide_cursor > 0) media::show_cursor(false);
    // y grows downward: bottom 240, top 0.
    media::projection_ortho(0, LOGICAL_WIDTH, LOGICAL_HEIGHT, 0, 0, 1);
    // Under this projection only clockwise quads survive, so negative sizes vanish.
    media::cull_front_faces();
    media::enable_alpha_blend();
    media::open_audio(AUDIO_FREQUENCY, AUDIO_CHANNELS, AUDIO_CHUNK_FRAMES);  // silent without a device
    open_joysticks();
    reset_bindings();
    build_trig_tables();
}

int32_t poll_quit_events() {
    for (;;) {
        switch (media::poll_event()) {
            case media::Event::none: return 0;
            case media::Event::escape_key:
            case media::Event::quit: return 1;  // later events stay queued
            default: break;
        }
    }
}

void pace_frame(int32_t frames) {
    const uint32_t count = static_cast<uint32_t>(frames);
    frame_phase += 1;
    if (frame_phase >= FRAME_PHASES) frame_phase = 0;
    const uint32_t length = (frame_phase == 0 ? SHORT_FRAME_MS : LONG_FRAME_MS) * count;

    media::delay(FIRST_SLEEP_MS);
    uint32_t now;
    for (;;) {
        now = media::ticks();
        // now < frame_due only when the 32-bit clock has wrapped: stop waiting then.
        if (now >= frame_due + length || now < frame_due) break;
        media::delay(POLL_SLEEP_MS);
    }
    if (now < frame_due) {
        // The clock wrapped: restart the schedule at the current tick. A frame_due left
        // ahead of the clock would look like another wrap to every later call, and the
        // game would run unpaced from then on.
        frame_due = media::ticks();
    } else {
        frame_due += length;
    }
    // Drop a backlog instead of catching up with a burst of frames.
    if (now > frame_due + BACKLOG_LIMIT_MS * count) frame_due = media::ticks();
    frame_skip = now > frame_due + SKIP_LATENESS_MS * count ? 1 : 0;
}

void clear_screen() { media::clear(); }

void present_screen() { media::swap(); }

}  // namespace vorlank
