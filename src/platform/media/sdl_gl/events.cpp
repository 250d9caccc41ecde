// SDL's event queue and the joysticks' readings as the seam has them, the same for the
// desktop and the browser; each build's input file turns the key codes and may ask to quit.
#include <SDL.h>

#include "platform/media/media.h"
#include "platform/media/sdl_gl/backend.h"

namespace vorlank::media {

int16_t joystick_axis(void* joystick, int axis) {
    return SDL_JoystickGetAxis(static_cast<SDL_Joystick*>(joystick), axis);
}

uint8_t joystick_button(void* joystick, int button) {
    return SDL_JoystickGetButton(static_cast<SDL_Joystick*>(joystick), button);
}

Event poll_event() {
    SDL_Event event;
    Event taken;
    if (quit_signalled()) {
        taken.kind = EventKind::quit;
        return taken;
    }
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
