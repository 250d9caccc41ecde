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

struct SoundRequest {
    int32_t requested;  // 1: play this sound after the current frame
    int32_t pan;        // handed to play_sound_panned; positive is louder on the left
};

void request_sound(int32_t sound, int32_t pan_offset);
// The music hand-over shared by the title, the results and the stage start: halt and
// free the stream that is loaded, then load path and loop it.
void start_music(const char* path);

}  // namespace vorlank
