// Scene dispatch and the sound requests that game logic files during a frame.
#include "shell/scene.h"

#include "platform/audio.h"
#include "screens/logo_scene.h"
#include "screens/ranking_scene.h"
#include "screens/results_scene.h"
#include "screens/title_scene.h"
#include "stage/stage_flow.h"

namespace vorlank {

// Ids outside the table are ignored. Several requests for one sound in a frame merge into one,
// with the last pan.
void request_sound(int32_t sound, int32_t pan_offset) {
    if (sound < 0 || sound >= SOUND_REQUEST_SLOTS) return;
    sound_requests[sound].requested = 1;
    // Division truncates toward zero: 100 gives 33, -100 gives -33, and -2 to 2 give 0.
    sound_requests[sound].pan = pan_offset / 3;
}

// A track already loaded is halted before it is freed, and only then is the new one loaded;
// music_loaded records that there is one to release next time.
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

void run_scene_frame() {
    // Clearing comes first, so a request filed before this call is dropped without being played.
    for (SoundRequest& request : sound_requests) request = SoundRequest{0, 0};
    switch (scene) {
        case SCENE_GAMEPLAY: update_gameplay_scene(); break;
        case SCENE_TITLE: update_title_scene(); break;
        case SCENE_LOGO: update_logo_scene(); break;
        case SCENE_RESULTS: update_results_scene(); break;
        case SCENE_RANKING: update_ranking_scene(); break;
        default: break;  // an id without code runs nothing
    }
    for (int32_t sound = 0; sound < SOUND_REQUEST_SLOTS; ++sound) {
        if (sound_requests[sound].requested == 1) play_sound_panned(sound, sound_requests[sound].pan);
    }
}

}  // namespace vorlank
