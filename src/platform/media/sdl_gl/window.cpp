// The desktop's window: the start of SDL's video subsystem on a display that answers,
// the caption, icon and cursor, the video mode and the switch to full screen.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/media/media.h"
#include "platform/media/sdl_gl/backend.h"
#include "platform/media/sdl_gl/guard.h"

namespace vorlank::media {

namespace {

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

int init() {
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
}

const char* error_text() { return SDL_GetError(); }

void shutdown() { SDL_Quit(); }

void set_caption(const char* caption, const char* icon_caption) {
    look.caption = caption;
    look.icon_caption = icon_caption;
    SDL_WM_SetCaption(caption, icon_caption);
}

bool set_icon_from_bmp(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return false;
    SDL_Surface* icon = SDL_LoadBMP_RW(file, 1);
    if (icon == nullptr) return false;
    SDL_WM_SetIcon(icon, nullptr);
    SDL_FreeSurface(icon);
    look.icon_path = path;
    return true;
}

namespace {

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
    if (!started || (!open_gl_mode(width, height, true) && !open_gl_mode(width, height, false))) {
        std::fprintf(stderr, "vorlank: the window could not be opened again for full screen: %s\n", SDL_GetError());
        std::exit(EXIT_FAILURE);
    }
    guard::watch_display_connection();  // a new connection of SDL's
    SDL_ShowCursor(look.cursor_shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace

bool set_video_mode(int width, int height, bool fullscreen) {
    const bool opened = open_gl_mode(width, height, fullscreen);
    if (opened) guard::watch_display_connection();
    guard::start_up_done();
    forget_gl_context();
    return opened;
}

// SDL_WM_ToggleFullScreen keeps the context (sdl12-compat scales the 640x480 picture to
// the desktop with its aspect kept). Setting the mode again is the fallback; whether the
// context survived that is told by a texture name it had. The first switch to full
// screen of a window opened without the scaled copy starts the video subsystem again.
bool set_fullscreen(int width, int height, bool fullscreen, bool& new_context) {
    new_context = false;
    auto is_fullscreen = [] { return (SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0; };
    if (SDL_GetVideoSurface() == nullptr) return false;
    if (is_fullscreen() == fullscreen) return true;
    if (fullscreen && !gl_scaling) {
        restart_video_with_scaling(width, height);
        new_context = true;
        forget_gl_context();
        return is_fullscreen();
    }
    if (SDL_WM_ToggleFullScreen(SDL_GetVideoSurface()) != 0) return true;
    if (!open_gl_mode(width, height, fullscreen) && !open_gl_mode(width, height, !fullscreen)) return false;
    if (gl_context_lost()) {
        new_context = true;
        forget_gl_context();
    }
    return is_fullscreen() == fullscreen;
}

void show_cursor(bool show) {
    look.cursor_shown = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace vorlank::media
