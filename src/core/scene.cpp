// The sound requests that game logic files during a frame, and the music hand-over.
#include "core/scene.h"

#include "core/core_state.h"
#include "platform/audio.h"

namespace vorlank {

void request_sound(int32_t sound, int32_t pan_offset) {
    if (sound < 0 || sound >= SOUND_REQUEST_SLOTS) return;
    sound_requests[sound].requested = 1;
    sound_requests[sound].pan = pan_offset / 3;
}

void start_music(const char* path) {
    if (music_loaded == 1) {
        music_loaded = 0;
        halt_music();
        free_music();
    }
    load_music(path);
    play_music_loop();
    music_loaded = 1;
}

}  // namespace vorlank
