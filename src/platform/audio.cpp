// Audio: the one music stream and the numbered sound slots, over the mixer.
#include "platform/audio.h"

#include <algorithm>

#include "platform/media/media.h"

namespace vorlank {

namespace {

constexpr int64_t PAN_CENTRE = 127;
constexpr int64_t PAN_VOLUME_MAX = 254;
constexpr int MUSIC_LOOP_FOREVER = -1;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < SOUND_SLOTS; }

}  // namespace

void load_music(const char* path) { music_stream = media::load_music(path); }

void play_music_loop() { media::play_music(music_stream, MUSIC_LOOP_FOREVER); }

void halt_music() { media::halt_music(); }

// The handle is cleared so that a second free cannot release it twice.
void free_music() {
    media::free_music(music_stream);
    music_stream = nullptr;
}

void fade_out_music() { media::fade_out_music(MUSIC_FADE_MS); }

void load_sound(int32_t slot, const char* path) {
    if (!valid_slot(slot)) return;
    SoundSlot& sound = sound_slots[slot];
    if (sound.loaded == 1) {
        media::free_chunk(sound.chunk);
        sound.loaded = 0;
    }
    sound.chunk = media::load_wav(path);
    if (sound.chunk != nullptr) sound.loaded = 1;
}

void play_sound_panned(int32_t slot, int32_t pan) {
    if (!valid_slot(slot) || sound_slots[slot].loaded != 1) return;
    // Positive pan is louder on the left; 64-bit so an extreme pan cannot overflow.
    const int left = static_cast<int>(std::clamp<int64_t>(pan + PAN_CENTRE, 0, PAN_VOLUME_MAX));
    const int right = static_cast<int>(std::clamp<int64_t>(PAN_CENTRE - pan, 0, PAN_VOLUME_MAX));
    const int channel = media::play_chunk(sound_slots[slot].chunk);
    if (channel < 0) return;  // every channel busy: the sound is dropped
    media::set_panning(channel, left, right);
}

}  // namespace vorlank
