// The core layer's mutable state in one record: the scene and its flags, the sound
// requests, the save data, the wipe and the run. The names the code uses are references
// into it, so a snapshot, a reset and a test copy all of it at once.
#pragma once
#include <cstdint>

#include "core/save.h"
#include "core/scene.h"

namespace vorlank {

struct CoreState {
    int32_t scene = 0;
    int32_t scene_enter = 0;
    int32_t quit_requested = 0;
    int32_t music_loaded = 0;
    SoundRequest sound_requests[SOUND_REQUEST_SLOTS]{};
    SaveData save_data{};
    int32_t wipe_closing = 0;
    int32_t wipe_width = 0;
    int32_t difficulty = 0;
    int32_t stage_index = 0;
    int32_t stage_number = 0;
    int32_t score = 0;
    int32_t time_left = 0;
    int32_t hit_stop = 0;
    int32_t world_frame = 0;
};

inline CoreState core_state;

inline int32_t& scene = core_state.scene;                    // current scene id; written by whoever switches scenes
inline int32_t& scene_enter = core_state.scene_enter;        // 1 until the current scene has initialised itself
inline int32_t& quit_requested = core_state.quit_requested;  // 1 ends the main loop
inline int32_t& music_loaded = core_state.music_loaded;      // 1 while a music stream is loaded (music hand-over)
// Cleared at the start of every frame.
inline SoundRequest (&sound_requests)[SOUND_REQUEST_SLOTS] = core_state.sound_requests;
inline SaveData& save_data = core_state.save_data;  // loaded at start-up, written on every entry of the logo scene

inline int32_t& wipe_closing = core_state.wipe_closing;  // 1 while the bands grow; written by the scenes
inline int32_t& wipe_width = core_state.wipe_width;      // band length 0..320; 320 covers the screen

// The run.
inline int32_t& difficulty = core_state.difficulty;      // 0 EASY, 1 NORMAL, 2 HARD; MENU_RANKING in the menu
inline int32_t& stage_index = core_state.stage_index;    // 0..2 within the run, 3 once the third stage is cleared
inline int32_t& stage_number = core_state.stage_number;  // stage file number; STAGE_NONE and above: no stage
inline int32_t& score = core_state.score;                // the run's score
// The stage's counters, reset by start_stage.
inline int32_t& time_left = core_state.time_left;      // frames left of the time limit
inline int32_t& hit_stop = core_state.hit_stop;        // frames the world stays frozen
inline int32_t& world_frame = core_state.world_frame;  // world updates since stage start, wraps at 19200

}  // namespace vorlank
