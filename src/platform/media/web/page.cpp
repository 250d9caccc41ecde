// What a page needs of the game besides the media seam: the loop handed to the browser,
// the page's hooks for its tests, the end of a game, and the save kept in the page's storage.
#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/web.h"

namespace vorlank::media::web {

namespace {

ino_t persisted_node = 0;  // the file last copied: every write of the save makes a new one
time_t persisted_time = 0;
off_t persisted_size = -1;

}  // namespace

void run_steps(void (*step)()) {
    emscripten_set_main_loop(step, 0, 1);
    __builtin_unreachable();
}

void resume_steps(void (*step)()) { emscripten_set_main_loop(step, 0, 0); }

void drop_pending_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
}

bool start_data_arrived() {
    return EM_ASM_INT({ return Module.vorlankStartReady ? 1 : 0; }) != 0;
}

void end_game() {
    emscripten_cancel_main_loop();
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    EM_ASM({
        if (Module.vorlankEnded) Module.vorlankEnded();
    });
}

uint32_t seed_or(uint32_t clock_seed) {
    const double seed = EM_ASM_DOUBLE({ return typeof Module.vorlankSeed == 'number' ? Module.vorlankSeed : -1; });
    return seed >= 0 ? static_cast<uint32_t>(seed) : clock_seed;
}

int32_t fast_forward_frames() {
    return EM_ASM_INT({ return Module.vorlankFastForward | 0; });
}

void frame_done(uint32_t frames) {
    EM_ASM(
        {
            if (Module.vorlankFrameDone) Module.vorlankFrameDone($0);
        },
        frames);
}

void keep_persisted(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) return;
    if (info.st_ino == persisted_node && info.st_mtime == persisted_time && info.st_size == persisted_size) return;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (static_cast<off_t>(bytes.size()) != info.st_size) return;  // tried again next frame
    const std::string stored = std::string(STORAGE_DIR) + "/" + path;
    // Written beside and renamed, as the game writes it, so a closed tab never leaves half.
    const std::string partial = stored + ".new";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return;
    }
    if (std::rename(partial.c_str(), stored.c_str()) != 0) return;
    persisted_node = info.st_ino;
    persisted_time = info.st_mtime;
    persisted_size = info.st_size;
    EM_ASM({
        if (Module.vorlankNoStorage) return;  // the page has said that nothing is kept
        FS.syncfs(
            false, function(error) {
                if (error) console.warn('vorlank: the save could not be stored: ' + error);
            });
    });
}

}  // namespace vorlank::media::web
