// The browser's clock: SDL's milliseconds, which the browser's own clock gives.
#include <SDL.h>

#include "platform/media/media.h"

namespace vorlank::media {

uint32_t ticks() { return SDL_GetTicks(); }

void delay(uint32_t ms) { SDL_Delay(ms); }

void nap() { SDL_Delay(1); }  // the browser's loop never waits this finely

}  // namespace vorlank::media
