// The desktop backend's own switch, beside the media seam.
#pragma once

namespace vorlank::media::sdl_gl {

// On: every quad is drawn as given, the texel multiplied by the colour and blended with
// (source alpha, 1 - source alpha), none of the backend's shortcuts to the same pixels.
// For the check that compares the two; the game never turns it on.
void set_plain_drawing(bool on);

}  // namespace vorlank::media::sdl_gl
