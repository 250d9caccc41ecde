// The desktop game's guard against ending badly: a display that never answers at start-up,
// a display connection that breaks, and SIGTERM or SIGINT while a call into the display
// blocks. Each ends the process within a second or two with status 1; none of them can
// catch a save half written, since the save is replaced whole by a rename.
#pragma once

namespace vorlank::media::guard {

// SIGTERM and SIGINT ask the game to quit (quit_signalled), and end it a second later
// if it has not by then; before the window is open they end it at once.
void install_signal_handlers();
// From the start of the media layer until the window is open: a display that takes
// longer than this to answer ends the game with one line.
void watch_start_up(unsigned seconds);
void start_up_done();
// Once the window is open on X: a broken connection ends the game with one line instead
// of in the exit handlers, which would wait on the dead connection for ever.
void watch_display_connection();
bool quit_signalled();

}  // namespace vorlank::media::guard
