// The seam between the game and the media layer. Everything above this header is
// plain C++; the two backends (sdl_gl for the game, headless for tests and tools)
// implement it and are chosen at link time.
#pragma once
#include <cstdint>

namespace vorlank::media {

// ---- lifecycle and window ----
// Initialise the video subsystem; audio and the joysticks start with open_audio and
// joystick_open, so a machine without sound still plays, silent. Returns a negative
// value on failure, INIT_NO_DISPLAY when no video driver can show a window: none is
// named (DISPLAY, WAYLAND_DISPLAY) or the one found draws off screen. A driver the
// caller chose with SDL_VIDEODRIVER is always taken.
constexpr int INIT_NO_DISPLAY = -2;
int init();
// The media layer's description of its last failure.
const char* error_text();
// Registered with atexit by init_platform.
void shutdown();
void set_caption(const char* caption, const char* icon_caption);
// Loads a BMP from path and makes it the window icon; false when it cannot be loaded.
bool set_icon_from_bmp(const char* path);
// Asks for a 5/5/5 double-buffered GL context and opens a width x height, 32 bpp
// window (full screen when fullscreen). False on failure.
bool set_video_mode(int width, int height, bool fullscreen);
// Switches the open window between full screen and a window of the same video mode.
// False when it stays as it was. A driver that cannot switch in place sets the mode
// again, which may give a new GL context: new_context then tells that every texture and
// every GL setting is gone.
bool set_fullscreen(int width, int height, bool fullscreen, bool& new_context);
void show_cursor(bool show);

// ---- GL state ----
// Select the projection matrix, load the identity, apply glOrtho(l, r, b, t, n, f).
void projection_ortho(double l, double r, double b, double t, double n, double f);
// Select the texture matrix, load the identity, apply glOrtho(l, r, b, t, n, f).
// The texture matrix stays the current matrix mode afterwards.
void texture_ortho(double l, double r, double b, double t, double n, double f);
// Enable face culling of front faces (counter-clockwise winding stays the front).
void cull_front_faces();
// Enable blending with SRC_ALPHA, ONE_MINUS_SRC_ALPHA.
void enable_alpha_blend();
void set_texturing(bool on);
void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void bind_texture(uint32_t gl_name);
// Enables texturing, creates a texture name, binds it and uploads the RGBA image as
// level 0 with nearest filtering. Returns the name (0 only if the backend failed).
uint32_t upload_texture(const uint8_t* rgba, int width, int height);

struct Vertex {
    double x, y;  // logical screen coordinates
    double u, v;  // texture coordinates, in texels (the texture matrix scales them)
};
// One GL_QUADS primitive with its corners in the given order.
void emit_quad(const Vertex corners[4]);
void clear();
void swap();
// Waits until the drawing so far is done (glFinish), so that a later swap only shows it.
void finish_drawing();

// ---- audio ----
// Mix_OpenAudio(freq, AUDIO_S16LSB, channels, chunk). False when no device opened.
bool open_audio(int frequency, int channels, int chunk_frames);
using Chunk = void*;
using Music = void*;
Chunk load_wav(const char* path);  // nullptr on failure
void free_chunk(Chunk chunk);
// Plays the chunk once on the first free channel; returns the channel or -1.
int play_chunk(Chunk chunk);
void set_panning(int channel, int left, int right);
Music load_music(const char* path);  // nullptr on failure
void play_music(Music music, int loops);
void halt_music();
void free_music(Music music);
void fade_out_music(int ms);

// ---- input ----
// The keyboard state array indexed by SDL 1.2 key code; count receives its length.
const uint8_t* key_state(int* count);
// Opens joystick index 0..3; returns a handle or nullptr when it is not present.
void* joystick_open(int index);
bool joystick_opened(int index);
int16_t joystick_axis(void* joystick, int axis);
uint8_t joystick_button(void* joystick, int button);

// ---- time and events ----
uint32_t ticks();
void delay(uint32_t ms);
// Sleeps a small part of a millisecond (100 us), for a wait that must end soon after the
// millisecond clock turns. The headless clock counts whole milliseconds: there it is delay(1).
void nap();
enum class EventKind { none, key_down, mouse_down, mouse_up, quit, other };
struct Event {
    EventKind kind = EventKind::none;
    int key = 0;       // key_down: the SDL 1.2 key code
    bool alt = false;  // key_down: an Alt key was held
    int x = 0, y = 0;  // mouse events: position in pixels of the video mode, even when scaled
    int button = 0;    // mouse events: 1 left, 2 middle, 3 right
};
// Takes one event from the queue; kind none when it is empty.
Event poll_event();

}  // namespace vorlank::media
