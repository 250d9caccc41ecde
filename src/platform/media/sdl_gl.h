// The desktop backend's own switch, beside the media seam.
#pragma once

namespace vorlank::media::sdl_gl {

// On: every quad is drawn as given, the texel multiplied by the colour and blended with
// (source alpha, 1 - source alpha), none of the backend's shortcuts to the same pixels.
// For the check that compares the two; the game never turns it on.
void set_plain_drawing(bool on);
// On: a swap only finishes the drawing and leaves the frame in the back buffer, where a
// check can read it back. For the same check; the game never turns it on.
void hold_swaps(bool on);

}  // namespace vorlank::media::sdl_gl
