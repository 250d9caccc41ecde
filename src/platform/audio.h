// Audio: one music stream and 256 numbered sound slots.
#pragma once
#include <cstdint>

namespace vorlank {

constexpr int32_t SOUND_SLOTS = 256;
constexpr int32_t MUSIC_FADE_MS = 250;

struct SoundSlot {
    int32_t loaded;  // 1: chunk holds a sound
    void* chunk;     // media::Chunk
};

void load_music(const char* path);
void play_music_loop();
void halt_music();
void free_music();
void fade_out_music();
void load_sound(int32_t slot, const char* path);
void play_sound_panned(int32_t slot, int32_t pan);

}  // namespace vorlank
