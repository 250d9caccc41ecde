// Audio: the one music stream and the numbered sound slots, over the mixer.
#include "platform/audio.h"

#include <algorithm>
#include <cstdio>

#include "platform/data_file.h"
#include "platform/media/media.h"
#include "platform/platform_state.h"

namespace vorlank {

namespace {

constexpr int64_t PAN_CENTRE = 127;
constexpr int64_t PAN_VOLUME_MAX = 254;
constexpr int MUSIC_LOOP_FOREVER = -1;

bool valid_slot(int32_t slot) { return slot >= 0 && slot < SOUND_SLOTS; }

}  // namespace

// A file that is not there still goes to the backend: a page's music may arrive later.
void load_music(const char* path) {
    DataProblem problem;
    music_stream = nullptr;
    if (!data_file_usable(path, problem) && !problem.absent) {
        report_data_problem(path, problem, "the music stays silent");
        return;
    }
    music_stream = media::load_music(path);
    if (music_stream != nullptr) {
        forget_data_problem(path);
    } else if (!problem.absent) {
        std::snprintf(problem.why, sizeof problem.why, "cannot be played as OGG music");
        report_data_problem(path, problem, "the music stays silent");
    }
}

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
    DataProblem problem;
    sound.chunk = data_file_usable(path, problem) ? media::load_wav(path) : nullptr;
    if (sound.chunk != nullptr) {
        sound.loaded = 1;
        forget_data_problem(path);
        return;
    }
    if (problem.why[0] == '\0') std::snprintf(problem.why, sizeof problem.why, "cannot be played as a WAV sound");
    report_data_problem(path, problem, "the sound is not played");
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
