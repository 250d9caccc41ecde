// The game's media backend: SDL 1.2 for the window, events, input and time,
// SDL_mixer 1.2 for sound and music, OpenGL 1.1 immediate mode for drawing.
// The browser build compiles these same calls with Emscripten; what a browser needs
// otherwise (key codes, gamepads, the loop, the save) is in web.cpp.
//
// The drawing code sets the texture, the texture matrix and the colour before every
// group and often before every sprite, mostly to what is already set. The GL state is
// therefore shadowed here and only real changes reach GL, and consecutive quads share
// one glBegin/glEnd: GL draws each group of four vertices as its own quad, culled on
// its own, so the picture is the same.
//
// llvmpipe fills every fragment in software, and some runs of quads can take a cheaper
// way to the same pixels. The quads of a run (everything from one state change to the
// next) are therefore held until the run ends and then drawn with the very calls they
// would have had, after the state the whole run allows:
// - At full colour alpha, a texture whose texels are all opaque or transparent black is
//   blended as premultiplied (source * 1 + destination * (1 - alpha)): an opaque texel
//   replaces the pixel and a transparent one leaves it, as with source * alpha.
// - A run that is one opaque untextured fill of the whole screen is a clear to its colour.
// The state may change only where the calls already end a run: splitting a run into two
// draws moves the texels that rotated quads sample at a few edge pixels. For the same
// reason the texel is multiplied by opaque white rather than taken as it is (GL_REPLACE):
// a fragment program without the colour samples a few edge texels of rotated quads
// differently. set_plain_drawing turns the shortcuts off for the check that compares the
// two (tests/window/same_picture).
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_mixer.h>

#ifdef __EMSCRIPTEN__
#include "platform/media/web.h"
#else
#include <dlfcn.h>

#include "platform/media/desktop_guard.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/media/media.h"
#include "platform/media/sdl_gl.h"

namespace vorlank::media {

namespace {

constexpr int GL_COLOR_BITS = 5;
constexpr int VIDEO_BPP = 32;
constexpr int FIRST_FREE_CHANNEL = -1;
constexpr int PLAY_ONCE = 0;
constexpr int NO_TIME_LIMIT = -1;

// What GL was last told, starting from the defaults of a new context (the colour: what
// it will have been told once the held run is drawn).
struct GlShadow {
    bool texturing = false;
    GLuint texture = 0;
    GLubyte color[4] = {255, 255, 255, 255};
    GLenum matrix_mode = GL_MODELVIEW;
    bool texture_matrix_set = false;
    double texture_ortho[6] = {};
    bool premultiplied_blend = false;  // GL_ONE for the source rather than GL_SRC_ALPHA
};

GlShadow gl;
GLuint last_uploaded = 0;  // a texture name of this context, to tell whether it survived
#ifdef __EMSCRIPTEN__
bool plain_drawing = true;  // the browser's GL emulation and rasteriser are another matter
#else
bool plain_drawing = false;
#endif
bool swaps_held = false;  // see sdl_gl::hold_swaps

// One call of the held run: a colour, or a quad with the colour it is drawn in.
struct RunCall {
    bool quad;
    GLubyte color[4];
    Vertex corners[4];
};

struct Run {
    std::vector<RunCall> calls;
    int quads = 0;
    bool all_opaque = true;     // every quad at full colour alpha
    bool fills_screen = false;  // the first quad is an untextured fill of the whole screen
};
Run run;

// The logical area the projection shows, for telling a fill of the whole screen.
struct Projection {
    double left = 0, right = 0, bottom = 0, top = 0;
};
Projection projection;

// By GL name: the texture's texels are all opaque or transparent black.
std::vector<bool> premultiplied_textures;

// A new video mode is a new context, with GL's defaults.
void forget_gl_state() {
    gl = GlShadow{};
    run = Run{};
    premultiplied_textures.clear();
}

bool premultiplied_texture(GLuint name) { return name < premultiplied_textures.size() && premultiplied_textures[name]; }

// Corners in the order fill_rect gives them (the winding that survives the culling)
// around at least the whole projected area, which must have y growing downward.
bool covers_screen(const Vertex c[4]) {
    const Projection& p = projection;
    if (!(p.left < p.right && p.top < p.bottom)) return false;
    return c[0].x == c[1].x && c[2].x == c[3].x && c[1].y == c[2].y && c[0].y == c[3].y && c[0].x <= p.left &&
           c[2].x >= p.right && c[1].y <= p.top && c[0].y >= p.bottom;
}

void set_premultiplied_blend(bool on) {
    if (on == gl.premultiplied_blend) return;
    glBlendFunc(on ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.premultiplied_blend = on;
}

// The blend the held run is drawn with.
void choose_blend() {
    set_premultiplied_blend(!plain_drawing && run.all_opaque && (!gl.texturing || premultiplied_texture(gl.texture)));
}

// Draws the held run: its calls as they came, inside one glBegin/glEnd from the first
// quad on. Everything but colours and vertices must be set outside glBegin/glEnd, so
// every other call ends the run first.
void end_quads() {
    if (run.calls.empty()) return;
    const bool clear_instead = !plain_drawing && run.quads == 1 && run.fills_screen && run.all_opaque;
    if (run.quads > 0 && !clear_instead) choose_blend();
    bool begun = false;
    const RunCall* fill = nullptr;
    for (const RunCall& call : run.calls) {
        if (!call.quad) {
            glColor4ubv(call.color);
        } else if (clear_instead) {
            fill = &call;
        } else {
            if (!begun) {
                glBegin(GL_QUADS);
                // The colour from the first vertex on: Mesa starts a batch without a colour
                // per vertex while none is given, and the first glColor inside it then
                // splits it in two draws of different vertex layouts, each a shader variant
                // of its own (on llvmpipe a compile of 40 to 60 ms without a shader cache).
#ifndef __EMSCRIPTEN__
                // (Not in the browser: Emscripten's GL emulation draws nothing of a
                // glBegin/glEnd with a glColor inside, and there every batch keeps one
                // colour anyway.)
                glColor4ubv(call.color);
#endif
                begun = true;
            }
            for (const Vertex& corner : call.corners) {
                glTexCoord2d(corner.u, corner.v);
                glVertex2d(corner.x, corner.y);
            }
        }
    }
    if (begun) glEnd();
    if (fill != nullptr) {
        constexpr float FULL = 255.0f;
        glClearColor(fill->color[0] / FULL, fill->color[1] / FULL, fill->color[2] / FULL, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);  // clear() means black
    }
    run.calls.clear();
    run.quads = 0;
    run.all_opaque = true;
    run.fills_screen = false;
}

bool all_opaque_or_transparent_black(const uint8_t* rgba, int width, int height) {
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (size_t i = 0; i < bytes; i += 4) {
        const uint8_t alpha = rgba[i + 3];
        if (alpha == 255) continue;
        if (alpha != 0 || rgba[i] != 0 || rgba[i + 1] != 0 || rgba[i + 2] != 0) return false;
    }
    return true;
}

void select_matrix(GLenum mode) {
    if (gl.matrix_mode == mode) return;
    glMatrixMode(mode);
    gl.matrix_mode = mode;
}

void enable_texturing_now() {
    if (gl.texturing) return;
    end_quads();
    glEnable(GL_TEXTURE_2D);
    gl.texturing = true;
}

void bind_now(GLuint name) {
    if (gl.texture == name) return;
    end_quads();
    glBindTexture(GL_TEXTURE_2D, name);
    gl.texture = name;
}

}  // namespace

// ---- lifecycle and window ----
#ifdef __EMSCRIPTEN__
int game_key_code(int browser_code);  // web.cpp: Emscripten's key codes to SDL 1.2's
bool page_fullscreen(bool on);        // web.cpp: the page, not the canvas, fills the screen
#else
namespace {

constexpr int game_key_code(int code) { return code; }

// Drivers that draw where nobody sees: SDL falls back on them when no display answers.
constexpr const char* UNSEEN_DRIVERS[] = {"offscreen", "dummy"};

bool variable_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

// The name of the video driver in use ("x11", "wayland", "offscreen", ...).
const char* video_driver_name() {
    static char name[64];
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) name[0] = '\0';
    return name;
}

bool unseen_driver(const char* name) {
    for (const char* unseen : UNSEEN_DRIVERS) {
        if (std::strcmp(name, unseen) == 0) return true;
    }
    return false;
}

// sdl12-compat draws an OpenGL window into a framebuffer object of its own and copies it
// onto the window at every swap, scaled: that is how full screen fills the desktop with
// the picture's aspect kept. In a window of the picture's own size the copy buys nothing,
// and on a software renderer the first one costs about 75 ms of every start (its shaders
// are compiled anew each time; no shader cache keeps them). So the window goes without
// it, and the video subsystem is started again with it when the game goes full screen.
// The variable is read when the video subsystem starts; a player's own setting stands.
constexpr const char* GL_SCALING_VARIABLE = "SDL12COMPAT_OPENGL_SCALING";

bool gl_scaling = true;  // the video subsystem runs with sdl12-compat's scaled copy
// A display that takes longer than this to open the window does not answer.
constexpr unsigned DISPLAY_ANSWER_SECONDS = 5;

// What a new start of the video subsystem must be told again.
struct WindowLook {
    std::string caption, icon_caption, icon_path;
    bool cursor_shown = true;
};
WindowLook look;

}  // namespace
#endif

int init() {
#ifdef __EMSCRIPTEN__
    return SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);  // the page's canvas
#else
    const bool chosen = variable_set("SDL_VIDEODRIVER");
    if (!variable_set(GL_SCALING_VARIABLE)) {
        setenv(GL_SCALING_VARIABLE, "0", 1);
        gl_scaling = false;
    }
    ticks();                           // the clock counts from here
    guard::install_signal_handlers();  // before SDL's, which would only queue a quit
    guard::watch_start_up(DISPLAY_ANSWER_SECONDS);
    // Audio and the joysticks start with their first use, after the window's first frame.
    const int started = SDL_Init(SDL_INIT_VIDEO);
    if (chosen) return started;
    // Left to itself SDL tries every driver that can show a window; none opening means
    // there is no display, and one that shows nothing (which SDL takes only when asked)
    // would leave the game running unseen.
    if (started < 0) return INIT_NO_DISPLAY;
    if (!unseen_driver(video_driver_name())) return started;
    SDL_Quit();
    return INIT_NO_DISPLAY;
#endif
}

const char* error_text() { return SDL_GetError(); }

void shutdown() { SDL_Quit(); }

void set_caption(const char* caption, const char* icon_caption) {
#ifndef __EMSCRIPTEN__
    look.caption = caption;
    look.icon_caption = icon_caption;
#endif
    SDL_WM_SetCaption(caption, icon_caption);
}

bool set_icon_from_bmp(const char* path) {
#ifdef __EMSCRIPTEN__
    (void)path;
    return false;  // a page's icon is its own, not the window's
#else
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return false;
    SDL_Surface* icon = SDL_LoadBMP_RW(file, 1);
    if (icon == nullptr) return false;
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
    look.icon_path = path;
    return true;
#endif
}

namespace {

bool open_video_mode(int width, int height, bool fullscreen) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Nothing is depth-tested or stencilled: the buffers SDL asks for by default took
    // 2.4 MB at 640x480 on Mesa's software renderer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_OPENGL | SDL_ANYFORMAT;
    if (fullscreen) flags |= SDL_FULLSCREEN;
    return SDL_SetVideoMode(width, height, VIDEO_BPP, flags) != nullptr;
}

#ifndef __EMSCRIPTEN__
// The video subsystem again, now with the scaled copy, and the window as it was set up;
// its GL context is a new one. A game that cannot get a window back cannot go on.
void restart_video_with_scaling(int width, int height) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv(GL_SCALING_VARIABLE, "1", 1);
    gl_scaling = true;
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (started) {
        SDL_WM_SetCaption(look.caption.c_str(), look.icon_caption.c_str());
        if (!look.icon_path.empty()) set_icon_from_bmp(look.icon_path.c_str());
    }
    if (!started || (!open_video_mode(width, height, true) && !open_video_mode(width, height, false))) {
        std::fprintf(stderr, "vorlank: the window could not be opened again for full screen: %s\n", SDL_GetError());
        std::exit(EXIT_FAILURE);
    }
    guard::watch_display_connection();  // a new connection of SDL's
    SDL_ShowCursor(look.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
}
#endif

}  // namespace

bool set_video_mode(int width, int height, bool fullscreen) {
    const bool opened = open_video_mode(width, height, fullscreen);
#ifndef __EMSCRIPTEN__
    if (opened) guard::watch_display_connection();
    guard::start_up_done();
#endif
    forget_gl_state();
    last_uploaded = 0;
    return opened;
}

// SDL_WM_ToggleFullScreen keeps the context (sdl12-compat scales the 640x480 picture to
// the desktop with its aspect kept). Setting the mode again is the fallback; whether the
// context survived that is told by a texture name it had. The first switch to full
// screen of a window opened without the scaled copy starts the video subsystem again.
bool set_fullscreen(int width, int height, bool fullscreen, bool& new_context) {
    new_context = false;
#ifdef __EMSCRIPTEN__
    (void)width;
    (void)height;
    return page_fullscreen(fullscreen);
#else
    auto is_fullscreen = [] { return (SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0; };
    if (SDL_GetVideoSurface() == nullptr) return false;
    if (is_fullscreen() == fullscreen) return true;
    end_quads();
    if (fullscreen && !gl_scaling) {
        restart_video_with_scaling(width, height);
        new_context = true;
        forget_gl_state();
        last_uploaded = 0;
        return is_fullscreen();
    }
    if (SDL_WM_ToggleFullScreen(SDL_GetVideoSurface()) != 0) return true;
    if (!open_video_mode(width, height, fullscreen) && !open_video_mode(width, height, !fullscreen)) return false;
    if (last_uploaded == 0 || glIsTexture(last_uploaded) != GL_TRUE) {
        new_context = true;
        forget_gl_state();
        last_uploaded = 0;
    }
    return is_fullscreen() == fullscreen;
#endif
}

void show_cursor(bool show) {
#ifndef __EMSCRIPTEN__
    look.cursor_shown = show;
#endif
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---- GL state ----
void projection_ortho(double l, double r, double b, double t, double n, double f) {
    end_quads();
    select_matrix(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
    projection = Projection{l, r, b, t};
}

// Every bind of a slot sets its texel scale again; the same scale twice is one.
void texture_ortho(double l, double r, double b, double t, double n, double f) {
    const double ortho[6] = {l, r, b, t, n, f};
    const bool same = gl.texture_matrix_set && std::memcmp(ortho, gl.texture_ortho, sizeof ortho) == 0;
    if (same && gl.matrix_mode == GL_TEXTURE) return;
    end_quads();
    select_matrix(GL_TEXTURE);
    if (same) return;
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
    std::memcpy(gl.texture_ortho, ortho, sizeof ortho);
    gl.texture_matrix_set = true;
}

void cull_front_faces() {
    end_quads();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
}

void enable_alpha_blend() {
    end_quads();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.premultiplied_blend = false;
}

void set_texturing(bool on) {
    if (on) {
        enable_texturing_now();
    } else if (gl.texturing) {
        end_quads();
        glDisable(GL_TEXTURE_2D);
        gl.texturing = false;
    }
}

// The one state that may change between glBegin and glEnd (not in the browser).
void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const GLubyte color[4] = {r, g, b, a};
    if (std::memcmp(color, gl.color, sizeof color) == 0) return;
#ifdef __EMSCRIPTEN__
    end_quads();  // Emscripten's GL emulation loses a glBegin/glEnd whose colour changes inside
#endif
    RunCall call{};
    std::memcpy(call.color, color, sizeof color);
    run.calls.push_back(call);
    std::memcpy(gl.color, color, sizeof color);
}

void bind_texture(uint32_t gl_name) { bind_now(gl_name); }

uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    end_quads();
    enable_texturing_now();
    GLuint name = 0;
    glGenTextures(1, &name);
    bind_now(name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (premultiplied_textures.size() <= name) premultiplied_textures.resize(name + 1, false);
    premultiplied_textures[name] = all_opaque_or_transparent_black(rgba, width, height);
    last_uploaded = name;
    return name;
}

void emit_quad(const Vertex corners[4]) {
    RunCall call{};
    call.quad = true;
    std::memcpy(call.color, gl.color, sizeof call.color);
    std::copy(corners, corners + 4, call.corners);
    run.calls.push_back(call);
    const bool opaque = gl.color[3] == 255;
    run.all_opaque = run.all_opaque && opaque;
    if (run.quads == 0) run.fills_screen = !gl.texturing && covers_screen(corners);
    ++run.quads;
}

void clear() {
    end_quads();
    glClear(GL_COLOR_BUFFER_BIT);
}

void finish_drawing() {
    end_quads();
    glFinish();
}

void swap() {
    if (swaps_held) {
        finish_drawing();
        return;
    }
    end_quads();
    SDL_GL_SwapBuffers();
}

void sdl_gl::set_plain_drawing(bool on) { plain_drawing = on; }
void sdl_gl::hold_swaps(bool on) { swaps_held = on; }

// ---- audio ----
namespace {

struct Mixer {
    decltype(&Mix_OpenAudio) open_audio = nullptr;
    decltype(&Mix_LoadWAV_RW) load_wav_rw = nullptr;
    decltype(&Mix_FreeChunk) free_chunk = nullptr;
    decltype(&Mix_PlayChannelTimed) play_channel_timed = nullptr;
    decltype(&Mix_SetPanning) set_panning = nullptr;
    decltype(&Mix_LoadMUS) load_mus = nullptr;
    decltype(&Mix_PlayMusic) play_music = nullptr;
    decltype(&Mix_HaltMusic) halt_music = nullptr;
    decltype(&Mix_FreeMusic) free_music = nullptr;
    decltype(&Mix_FadeOutMusic) fade_out_music = nullptr;
};

#ifdef __EMSCRIPTEN__
const Mixer mixer{&Mix_OpenAudio, &Mix_LoadWAV_RW, &Mix_FreeChunk, &Mix_PlayChannelTimed, &Mix_SetPanning,
                  &Mix_LoadMUS,   &Mix_PlayMusic,  &Mix_HaltMusic, &Mix_FreeMusic,        &Mix_FadeOutMusic};
bool open_mixer() { return true; }
#else
// SDL_mixer, and the twenty or so libraries it brings (its decoders, a synthesiser and
// what they need), are opened with the audio device, after the window's first frame,
// instead of being loaded with the program: about 10 ms less before that frame.
constexpr const char* MIXER_LIBRARY = "libSDL_mixer-1.2.so.0";
Mixer mixer;  // every function set, or none

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool open_mixer() {
    if (mixer.open_audio != nullptr) return true;
    void* library = dlopen(MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "vorlank: no sound: %s\n", dlerror());
        return false;
    }
    Mixer found;
    const bool complete =
        find(library, "Mix_OpenAudio", found.open_audio) && find(library, "Mix_LoadWAV_RW", found.load_wav_rw) &&
        find(library, "Mix_FreeChunk", found.free_chunk) &&
        find(library, "Mix_PlayChannelTimed", found.play_channel_timed) &&
        find(library, "Mix_SetPanning", found.set_panning) && find(library, "Mix_LoadMUS", found.load_mus) &&
        find(library, "Mix_PlayMusic", found.play_music) && find(library, "Mix_HaltMusic", found.halt_music) &&
        find(library, "Mix_FreeMusic", found.free_music) && find(library, "Mix_FadeOutMusic", found.fade_out_music);
    if (!complete) {
        std::fprintf(stderr, "vorlank: no sound: %s lacks a function the game calls\n", MIXER_LIBRARY);
        dlclose(library);
        return false;
    }
    mixer = found;
    return true;
}
#endif

// Before the audio device is open nothing reaches the mixer; a chunk or music handle
// that exists came from it.
bool mixer_open() { return mixer.open_audio != nullptr; }

}  // namespace

bool open_audio(int frequency, int channels, int chunk_frames) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;  // no sound card
    return open_mixer() && mixer.open_audio(frequency, AUDIO_S16LSB, channels, chunk_frames) == 0;
}

// The mixer converts into a buffer sized for the widest conversion (mono 16-bit to stereo
// takes half of it here) and keeps all of it; the samples past the converted length are
// never played, so the buffer is cut to them.
Chunk load_wav(const char* path) {
    if (!mixer_open()) return nullptr;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return nullptr;
    Mix_Chunk* chunk = mixer.load_wav_rw(file, 1);  // closes the file itself
#ifndef __EMSCRIPTEN__
    // (The browser's mixer decodes through Web Audio and keeps no such buffer.)
    if (chunk != nullptr && chunk->allocated != 0 && chunk->alen > 0) {
        void* fitted = SDL_realloc(chunk->abuf, chunk->alen);
        if (fitted != nullptr) chunk->abuf = static_cast<Uint8*>(fitted);
    }
#endif
    return chunk;
}

void free_chunk(Chunk chunk) {
    if (chunk != nullptr) mixer.free_chunk(static_cast<Mix_Chunk*>(chunk));
}

int play_chunk(Chunk chunk) {
    if (chunk == nullptr) return -1;
    return mixer.play_channel_timed(FIRST_FREE_CHANNEL, static_cast<Mix_Chunk*>(chunk), PLAY_ONCE, NO_TIME_LIMIT);
}

void set_panning(int channel, int left, int right) {
    if (mixer_open()) mixer.set_panning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
}

Music load_music(const char* path) {
    Music music = mixer_open() ? mixer.load_mus(path) : nullptr;
#ifdef __EMSCRIPTEN__
    web::music_requested(path, music != nullptr);  // a page's music may arrive later
#endif
    return music;
}

void play_music(Music music, int loops) {
    if (music != nullptr) mixer.play_music(static_cast<Mix_Music*>(music), loops);
}

void halt_music() {
#ifdef __EMSCRIPTEN__
    web::music_stopped();
#endif
    if (mixer_open()) mixer.halt_music();
}

void free_music(Music music) {
    if (music != nullptr) mixer.free_music(static_cast<Mix_Music*>(music));
}

void fade_out_music(int ms) {
#ifdef __EMSCRIPTEN__
    web::music_stopped();
#endif
    if (mixer_open()) mixer.fade_out_music(ms);
}

// ---- input ----
#ifndef __EMSCRIPTEN__
const uint8_t* key_state(int* count) { return SDL_GetKeyState(count); }

void* joystick_open(int index) {
    static const bool started = SDL_WasInit(SDL_INIT_JOYSTICK) != 0 || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return started ? SDL_JoystickOpen(index) : nullptr;
}

// The joystick subsystem starts only after the question's first frame, and Debian's
// classic SDL 1.2 walks a list that exists only once it has started: asked before, it
// reads through a null pointer. sdl12-compat answers 0 then.
bool joystick_opened(int index) { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_JoystickOpened(index) != 0; }
#endif

int16_t joystick_axis(void* joystick, int axis) {
    return SDL_JoystickGetAxis(static_cast<SDL_Joystick*>(joystick), axis);
}

uint8_t joystick_button(void* joystick, int button) {
    return SDL_JoystickGetButton(static_cast<SDL_Joystick*>(joystick), button);
}

// ---- time and events ----
#ifdef __EMSCRIPTEN__
uint32_t ticks() { return SDL_GetTicks(); }
#else
// Milliseconds since the first call, from the monotonic clock. SDL's own count (2.26,
// under sdl12-compat) subtracts the start's nanoseconds from the current ones and
// truncates toward zero, so for part of every second it reads one millisecond ahead:
// one frame a second then started a millisecond off the 16/17/17 rhythm. Whole
// nanoseconds are subtracted first here, and a restart of SDL's video subsystem (the
// first switch to full screen) leaves this clock alone.
uint32_t ticks() {
    static const timespec start = [] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t elapsed_ns = (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1000000000 +
                               (static_cast<int64_t>(now.tv_nsec) - start.tv_nsec);
    return static_cast<uint32_t>(static_cast<uint64_t>(elapsed_ns / 1000000));
}
#endif

void delay(uint32_t ms) { SDL_Delay(ms); }

void nap() {
#ifdef __EMSCRIPTEN__
    SDL_Delay(1);  // the browser's loop never waits this finely
#else
    constexpr long NAP_NS = 100000;  // 100 us
    const timespec nap_time{0, NAP_NS};
    nanosleep(&nap_time, nullptr);
#endif
}

Event poll_event() {
    SDL_Event event;
    Event taken;
#ifndef __EMSCRIPTEN__
    if (guard::quit_signalled()) {
        taken.kind = EventKind::quit;
        return taken;
    }
#endif
    if (SDL_PollEvent(&event) == 0) return taken;
    switch (event.type) {
        case SDL_KEYDOWN:
            taken.kind = EventKind::key_down;
            taken.key = game_key_code(event.key.keysym.sym);
            taken.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            taken.kind = event.type == SDL_MOUSEBUTTONDOWN ? EventKind::mouse_down : EventKind::mouse_up;
            taken.x = event.button.x;
            taken.y = event.button.y;
            taken.button = event.button.button;
            break;
        case SDL_QUIT: taken.kind = EventKind::quit; break;
        default: taken.kind = EventKind::other; break;
    }
    return taken;
}

}  // namespace vorlank::media
