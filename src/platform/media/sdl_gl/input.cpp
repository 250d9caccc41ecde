// The desktop's keyboard and joysticks, and what events.cpp asks of the desktop.
#include <SDL.h>

#include "platform/media/media.h"
#include "platform/media/sdl_gl/backend.h"
#include "platform/media/sdl_gl/guard.h"

namespace vorlank::media {

const uint8_t* key_state(int* count) { return SDL_GetKeyState(count); }

void* joystick_open(int index) {
    static const bool started = SDL_WasInit(SDL_INIT_JOYSTICK) != 0 || SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return started ? SDL_JoystickOpen(index) : nullptr;
}

// The joystick subsystem starts only after the question's first frame, and Debian's
// classic SDL 1.2 walks a list that exists only once it has started: asked before, it
// reads through a null pointer. sdl12-compat answers 0 then.
bool joystick_opened(int index) { return SDL_WasInit(SDL_INIT_JOYSTICK) != 0 && SDL_JoystickOpened(index) != 0; }

int game_key_code(int sdl_code) { return sdl_code; }  // SDL 1.2's own

bool quit_signalled() { return guard::quit_signalled(); }

}  // namespace vorlank::media
