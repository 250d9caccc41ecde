// The browser's window: the page's canvas, with the whole page for full screen.
#include <SDL.h>
#include <emscripten.h>

#include "platform/media/media.h"
#include "platform/media/sdl_gl/backend.h"

namespace vorlank::media {

namespace {

// The emulation's own full screen resizes the canvas under a GL viewport that stays
// 640x480 and locks the pointer; the whole page in full screen keeps the picture scaled
// by the page's style, its shape kept. A refusal (no recent key or click) is no error.
bool page_fullscreen(bool on) {
    EM_ASM(
        {
            var page = document.documentElement;
            if ($0 && !document.fullscreenElement && page.requestFullscreen) {
                page.requestFullscreen().catch(function(){});
            } else if (!$0 && document.fullscreenElement) {
                document.exitFullscreen().catch(function(){});
            }
        },
        on ? 1 : 0);
    return true;
}

}  // namespace

int init() {
    draw_for_gl_emulation();
    return SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);  // the page's canvas
}

const char* error_text() { return SDL_GetError(); }

void shutdown() { SDL_Quit(); }

void set_caption(const char* caption, const char* icon_caption) { SDL_WM_SetCaption(caption, icon_caption); }

bool set_icon_from_bmp(const char*) { return false; }  // a page's icon is its own, not the window's

bool set_video_mode(int width, int height, bool fullscreen) {
    const bool opened = open_gl_mode(width, height, fullscreen);
    forget_gl_context();
    return opened;
}

bool set_fullscreen(int, int, bool fullscreen, bool& new_context) {
    new_context = false;
    return page_fullscreen(fullscreen);
}

void show_cursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace vorlank::media
