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
