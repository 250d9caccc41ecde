// The desktop backend's own switch, beside the media seam.
#pragma once

namespace vorlank::media::sdl_gl {

// On: a swap only finishes the drawing and leaves the frame in the back buffer, where a
// check can read it back. For the window checks; the game never turns it on.
void hold_swaps(bool on);

}  // namespace vorlank::media::sdl_gl
