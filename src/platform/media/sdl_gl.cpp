// The game's media backend: SDL 1.2 for the window, events, input and time,
// SDL_mixer 1.2 for sound and music, OpenGL 1.1 immediate mode for drawing.
//
// The drawing code sets the texture, the texture matrix and the colour before every
// group and often before every sprite, mostly to what is already set. The GL state is
// therefore shadowed here and only real changes reach GL, and consecutive quads share
// one glBegin/glEnd: GL draws each group of four vertices as its own quad, culled on
// its own, so the picture is the same.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

#include "platform/media/media.h"

namespace vorlank::media {

namespace {

constexpr int GL_COLOR_BITS = 5;
constexpr int VIDEO_BPP = 32;
constexpr int FIRST_FREE_CHANNEL = -1;
constexpr int PLAY_ONCE = 0;
constexpr int NO_TIME_LIMIT = -1;

// What GL was last told, starting from the defaults of a new context.
struct GlShadow {
    bool in_quads = false;  // between glBegin(GL_QUADS) and glEnd
    bool texturing = false;
    GLuint texture = 0;
    GLubyte color[4] = {255, 255, 255, 255};
    GLenum matrix_mode = GL_MODELVIEW;
    bool texture_matrix_set = false;
    double texture_ortho[6] = {};
};

GlShadow gl;

// A new video mode is a new context, with GL's defaults.
void forget_gl_state() { gl = GlShadow{}; }

// Everything but colours and vertices must be set outside glBegin/glEnd.
void end_quads() {
    if (!gl.in_quads) return;
    glEnd();
    gl.in_quads = false;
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
int init() { return SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK); }

void shutdown() { SDL_Quit(); }

void set_caption(const char* caption, const char* icon_caption) { SDL_WM_SetCaption(caption, icon_caption); }

bool set_icon_from_bmp(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return false;
    SDL_Surface* icon = SDL_LoadBMP_RW(file, 1);
    if (icon == nullptr) return false;
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
    return true;
}

bool set_video_mode(int width, int height, bool fullscreen) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, GL_COLOR_BITS);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_OPENGL | SDL_ANYFORMAT;
    if (fullscreen) flags |= SDL_FULLSCREEN;
    const bool opened = SDL_SetVideoMode(width, height, VIDEO_BPP, flags) != nullptr;
    forget_gl_state();
    return opened;
}

void show_cursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// ---- GL state ----
void projection_ortho(double l, double r, double b, double t, double n, double f) {
    end_quads();
    select_matrix(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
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

// The one state that may change between glBegin and glEnd.
void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const GLubyte color[4] = {r, g, b, a};
    if (std::memcmp(color, gl.color, sizeof color) == 0) return;
    glColor4ub(r, g, b, a);
    std::memcpy(gl.color, color, sizeof color);
}

void bind_texture(uint32_t gl_name) { bind_now(gl_name); }

uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    enable_texturing_now();
    GLuint name = 0;
    glGenTextures(1, &name);
    bind_now(name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    return name;
}

void emit_quad(const Vertex corners[4]) {
    if (!gl.in_quads) {
        glBegin(GL_QUADS);
        gl.in_quads = true;
    }
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(corners[i].u, corners[i].v);
        glVertex2d(corners[i].x, corners[i].y);
    }
}

void clear() {
    end_quads();
    glClear(GL_COLOR_BUFFER_BIT);
}

void swap() {
    end_quads();
    SDL_GL_SwapBuffers();
}

// ---- audio ----
bool open_audio(int frequency, int channels, int chunk_frames) {
    return Mix_OpenAudio(frequency, AUDIO_S16LSB, channels, chunk_frames) == 0;
}

Chunk load_wav(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return nullptr;
    return Mix_LoadWAV_RW(file, 1);  // closes the file itself
}

void free_chunk(Chunk chunk) {
    if (chunk != nullptr) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
}

int play_chunk(Chunk chunk) {
    if (chunk == nullptr) return -1;
    return Mix_PlayChannelTimed(FIRST_FREE_CHANNEL, static_cast<Mix_Chunk*>(chunk), PLAY_ONCE, NO_TIME_LIMIT);
}

void set_panning(int channel, int left, int right) {
    Mix_SetPanning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
}

Music load_music(const char* path) { return Mix_LoadMUS(path); }

void play_music(Music music, int loops) {
    if (music != nullptr) Mix_PlayMusic(static_cast<Mix_Music*>(music), loops);
}

void halt_music() { Mix_HaltMusic(); }

void free_music(Music music) {
    if (music != nullptr) Mix_FreeMusic(static_cast<Mix_Music*>(music));
}

void fade_out_music(int ms) { Mix_FadeOutMusic(ms); }

// ---- input ----
const uint8_t* key_state(int* count) { return SDL_GetKeyState(count); }

void* joystick_open(int index) { return SDL_JoystickOpen(index); }

bool joystick_opened(int index) { return SDL_JoystickOpened(index) != 0; }

int16_t joystick_axis(void* joystick, int axis) {
    return SDL_JoystickGetAxis(static_cast<SDL_Joystick*>(joystick), axis);
}

uint8_t joystick_button(void* joystick, int button) {
    return SDL_JoystickGetButton(static_cast<SDL_Joystick*>(joystick), button);
}

// ---- time and events ----
uint32_t ticks() { return SDL_GetTicks(); }

void delay(uint32_t ms) { SDL_Delay(ms); }

Event poll_event() {
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return Event::none;
    switch (event.type) {
        case SDL_KEYDOWN: return event.key.keysym.sym == SDLK_ESCAPE ? Event::escape_key : Event::other_key;
        case SDL_QUIT: return Event::quit;
        default: return Event::other;
    }
}

}  // namespace vorlank::media
