// Scene dispatch: one frame of whichever scene is current, then the sounds it requested.
#include "shell/dispatch.h"

#include "core/core_state.h"
#include "core/scene.h"
#include "platform/audio.h"
#include "play/stage_flow.h"
#include "screens/logo_scene.h"
#include "screens/ranking_scene.h"
#include "screens/results_scene.h"
#include "screens/title_scene.h"

namespace vorlank {

void run_scene_frame() {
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
