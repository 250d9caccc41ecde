// The game's media backend: SDL 1.2 for the window, events, input and time,
// SDL_mixer 1.2 for sound and music, OpenGL 1.1 immediate mode for drawing.
#include <GL/gl.h>
#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/media/media.h"

namespace vorlank::media {

namespace {

constexpr int GL_COLOR_BITS = 5;
constexpr int VIDEO_BPP = 32;
constexpr int FIRST_FREE_CHANNEL = -1;
constexpr int PLAY_ONCE = 0;
constexpr int NO_TIME_LIMIT = -1;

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
    return SDL_SetVideoMode(width, height, VIDEO_BPP, flags) != nullptr;
}

void show_cursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// ---- GL state ----
void projection_ortho(double l, double r, double b, double t, double n, double f) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
}

void texture_ortho(double l, double r, double b, double t, double n, double f) {
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glOrtho(l, r, b, t, n, f);
}

void cull_front_faces() {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
}

void enable_alpha_blend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void set_texturing(bool on) {
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void set_color(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { glColor4ub(r, g, b, a); }

void bind_texture(uint32_t gl_name) { glBindTexture(GL_TEXTURE_2D, gl_name); }

uint32_t upload_texture(const uint8_t* rgba, int width, int height) {
    glEnable(GL_TEXTURE_2D);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    return name;
}

void emit_quad(const Vertex corners[4]) {
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        glTexCoord2d(corners[i].u, corners[i].v);
        glVertex2d(corners[i].x, corners[i].y);
    }
    glEnd();
}

void clear() { glClear(GL_COLOR_BUFFER_BIT); }

void swap() { SDL_GL_SwapBuffers(); }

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
