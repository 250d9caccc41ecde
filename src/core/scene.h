// Scene ids, the shell's flags and the per-frame sound requests: what every rule may touch.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t SCENE_GAMEPLAY = 0;
constexpr int32_t SCENE_TITLE = 1;
constexpr int32_t SCENE_LOGO = 2;
constexpr int32_t SCENE_RESULTS = 3;
constexpr int32_t SCENE_RANKING = 4;

constexpr int32_t SOUND_REQUEST_SLOTS = 32;
constexpr int32_t GAME_SOUNDS = 17;  // sounds 0..16 are loaded from data/N.wav
constexpr int32_t SOUND_TIME_WARNING = 11;
constexpr int32_t SOUND_MENU_CONFIRM = 14;
constexpr int32_t SOUND_MENU_MOVE = 15;
constexpr int32_t SOUND_MENU_TOGGLE = 16;

inline int32_t scene = 0;           // current scene id; written by whoever switches scenes
inline int32_t scene_enter = 0;     // 1 until the current scene has initialised itself
inline int32_t quit_requested = 0;  // 1 ends the main loop
inline int32_t music_loaded = 0;    // 1 while a music stream is loaded (music hand-over)

struct SoundRequest {
    int32_t requested;  // 1: play this sound after the current frame
    int32_t pan;        // handed to play_sound_panned; positive is louder on the left
};

inline SoundRequest sound_requests[SOUND_REQUEST_SLOTS];  // cleared at the start of every frame

void request_sound(int32_t sound, int32_t pan_offset);
// The music hand-over shared by the title, the results and the stage start: halt and
// free the stream that is loaded, then load path and loop it.
void start_music(const char* path);

}  // namespace vorlank
