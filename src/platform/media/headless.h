// The headless backend's own interface: what tests, tools and the runner use to
// script the input, drive the fake clock and read back what the game asked for.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/media.h"

namespace vorlank::media::headless {

struct Quad {
    Vertex corners[4];
    uint8_t color[4];  // current colour when the quad was emitted
    bool textured;     // texturing was on
    uint32_t texture;  // bound GL name when the quad was emitted
    // Texture matrix scale in force (tex_width, tex_height of the bound slot); texture
    // coordinates divided by these give the normalised coordinates GL would use.
    double texture_scale_u, texture_scale_v;
};

struct PlayedSound {
    int channel;
    int left, right;
    Chunk chunk;
    std::string path;      // the file the chunk was loaded from
    uint64_t first_frame;  // the device frame at which the mixer's callback first mixes it
};

struct Upload {
    uint32_t name;
    int width, height;
    std::vector<uint8_t> rgba;
};

// Back to the start-up state: empty recordings, clock 0, no keys, no joysticks,
// audio closed, no window.
void reset();

// Recording. When off, quads are only counted and uploads keep no texels (the runner
// and benchmarks use this).
void set_recording(bool on);
const std::vector<Quad>& quads();
uint64_t quad_count();
void clear_quads();
uint64_t swap_count();
uint64_t clear_count();
const std::vector<Upload>& uploads();
const std::vector<PlayedSound>& played_sounds();
void clear_played_sounds();
// Music calls in order, e.g. "load data/bgm4.ogg", "play -1", "halt", "free", "fade 250".
const std::vector<std::string>& music_log();
void clear_music_log();
bool audio_open();
// The first device frame mixed after a call at this tick: where music or a sound the
// game starts then is first heard.
uint64_t mix_frame_after(uint32_t tick);
// Sound files "load" when they exist on disk (so missing data behaves as in the game).
// The mixer mixes blocks of 1024 frames at 22050 Hz in a callback, the callback of block
// k running at k blocks' time on the fake clock: a played chunk starts at the next
// callback and holds its channel until the callback that mixes its last frame has run.
// set_free_channels(n) ends what is playing and keeps channels n..7 busy until the next
// call: 8 by default; play_chunk fails when all are busy.
void set_free_channels(int count);
// True once free_chunk has released this chunk.
bool chunk_released(Chunk chunk);

// Window state as the game set it.
bool video_mode_set();
int video_width();
int video_height();
bool video_fullscreen();
std::string caption();
bool cursor_shown();
// set_fullscreen then behaves as a driver that sets the mode anew and loses the context.
void set_mode_change_loses_context(bool loses);
// init then fails as it does where no video driver can show a window.
void set_no_display(bool none);

// Input scripting.
void set_key(int key_code, bool down);
void release_all_keys();
void set_joystick_present(int index, bool present);
void set_joystick_axis(int index, int axis, int16_t value);
void set_joystick_button(int index, int button, bool down);
// Queues an event for poll_event.
void push_event(Event event);
void push_event(EventKind kind);
void push_key(int key_code, bool alt = false);
// Mouse position in pixels of the video mode.
void push_mouse(EventKind kind, int x, int y, int button = 1);

// Fake clock: ticks() returns it, delay(ms) advances it by ms.
void set_ticks(uint32_t now);
void advance_ticks(uint32_t ms);
uint64_t total_delay_ms();

}  // namespace vorlank::media::headless
