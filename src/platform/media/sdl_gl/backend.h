// What the files of the SDL and GL backends share beyond the media seam. The desktop's
// files are in sdl_gl/; the browser's in web/ take draw.cpp and events.cpp from here as
// they are and have their own window, audio, input and clock.
#pragma once

namespace vorlank::media {

// ---- draw.cpp: the GL context ----
// Asks for a 5/5/5 double-buffered GL context without depth or stencil and opens the
// video mode with it. False when SDL gives none.
bool open_gl_mode(int width, int height, bool fullscreen);
// A new context has GL's defaults: what was kept of the old one is dropped.
void forget_gl_context();
// After the video mode was set again: whether the context went with it (a texture name
// it had is no longer one).
bool gl_context_lost();
// Emscripten's legacy GL emulation draws nothing of a glBegin/glEnd with a glColor
// inside: each quad takes the colour set before it.
void draw_for_gl_emulation();

// ---- each build's input file: what events.cpp asks of it ----
// The game's key code (SDL 1.2's) of a key code of the SDL underneath.
int game_key_code(int sdl_code);
// A quit asked from outside the event queue (a signal on the desktop).
bool quit_signalled();

}  // namespace vorlank::media
