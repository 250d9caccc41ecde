// What the browser build needs beyond the media seam: the browser calls the main loop
// back instead of the game blocking in it, the save file is mirrored into the page's
// persistent storage, and the page hears when the game ends. The page (web/) holds the
// other half of each.
#pragma once
#include <cstdint>

namespace vorlank::media::web {

// Where the page mounts its persistent storage (IndexedDB); it copies "save" from there
// into the working directory before the game starts.
constexpr const char* STORAGE_DIR = "/storage";

// Hands step to the browser, which calls it at the display's refresh rate; never returns.
[[noreturn]] void run_steps(void (*step)());
// The same from a call of the page's, after end_game: returns.
void resume_steps(void (*step)());
// Empties the event queue, so that keys of the ended game do not reach the next one.
void drop_pending_events();
// Whether the page has written every file of data/ but the music (Module.vorlankStartReady).
bool start_data_arrived();
// The music hand-over as the mixer saw it: the last stream asked for, whether it loaded,
// and whether it was stopped since. A stream that was missing while wanted is "late".
void music_requested(const char* path, bool loaded);
void music_stopped();
// True once the late stream's file exists; late_music_path() names it.
bool late_music_arrived();
const char* late_music_path();
// Stops the loop and the sound and tells the page that the game has ended.
void end_game();
// The seed a test page asks for (Module.vorlankSeed), else clock_seed.
uint32_t seed_or(uint32_t clock_seed);
// Frames per browser call that a test page asks for (Module.vorlankFastForward), else 0.
int32_t fast_forward_frames();
// After each game frame: lets a test page press the keys of the coming frame
// (Module.vorlankFrameDone, given the number of frames run so far).
void frame_done(uint32_t frames);
// Copies the file at path into the persistent storage and syncs it whenever it has been
// written since the last call; cheap when it has not (one stat).
void keep_persisted(const char* path);

}  // namespace vorlank::media::web
