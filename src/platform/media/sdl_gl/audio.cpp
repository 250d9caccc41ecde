// The desktop's sound and music: SDL_mixer 1.2, opened with the audio device.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstdio>

#include "platform/media/media.h"

namespace vorlank::media {

namespace {

constexpr int FIRST_FREE_CHANNEL = -1;
constexpr int PLAY_ONCE = 0;
constexpr int NO_TIME_LIMIT = -1;

struct Mixer {
    decltype(&Mix_OpenAudio) open_audio = nullptr;
    decltype(&Mix_LoadWAV_RW) load_wav_rw = nullptr;
    decltype(&Mix_FreeChunk) free_chunk = nullptr;
    decltype(&Mix_PlayChannelTimed) play_channel_timed = nullptr;
    decltype(&Mix_SetPanning) set_panning = nullptr;
    decltype(&Mix_LoadMUS) load_mus = nullptr;
    decltype(&Mix_PlayMusic) play_music = nullptr;
    decltype(&Mix_HaltMusic) halt_music = nullptr;
    decltype(&Mix_FreeMusic) free_music = nullptr;
    decltype(&Mix_FadeOutMusic) fade_out_music = nullptr;
};

// SDL_mixer, and the twenty or so libraries it brings (its decoders, a synthesiser and
// what they need), are opened with the audio device, after the window's first frame,
// instead of being loaded with the program: about 10 ms less before that frame.
constexpr const char* MIXER_LIBRARY = "libSDL_mixer-1.2.so.0";
Mixer mixer;  // every function set, or none

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool open_mixer() {
    if (mixer.open_audio != nullptr) return true;
    void* library = dlopen(MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "vorlank: no sound: %s\n", dlerror());
        return false;
    }
    Mixer found;
    const bool complete =
        find(library, "Mix_OpenAudio", found.open_audio) && find(library, "Mix_LoadWAV_RW", found.load_wav_rw) &&
        find(library, "Mix_FreeChunk", found.free_chunk) &&
        find(library, "Mix_PlayChannelTimed", found.play_channel_timed) &&
        find(library, "Mix_SetPanning", found.set_panning) && find(library, "Mix_LoadMUS", found.load_mus) &&
        find(library, "Mix_PlayMusic", found.play_music) && find(library, "Mix_HaltMusic", found.halt_music) &&
        find(library, "Mix_FreeMusic", found.free_music) && find(library, "Mix_FadeOutMusic", found.fade_out_music);
    if (!complete) {
        std::fprintf(stderr, "vorlank: no sound: %s lacks a function the game calls\n", MIXER_LIBRARY);
        dlclose(library);
        return false;
    }
    mixer = found;
    return true;
}

// Before the audio device is open nothing reaches the mixer; a chunk or music handle
// that exists came from it.
bool mixer_open() { return mixer.open_audio != nullptr; }

}  // namespace

bool open_audio(int frequency, int channels, int chunk_frames) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;  // no sound card
    return open_mixer() && mixer.open_audio(frequency, AUDIO_S16LSB, channels, chunk_frames) == 0;
}

// The mixer converts into a buffer sized for the widest conversion (mono 16-bit to stereo
// takes half of it here) and keeps all of it; the samples past the converted length are
// never played, so the buffer is cut to them.
Chunk load_wav(const char* path) {
    if (!mixer_open()) return nullptr;
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return nullptr;
    Mix_Chunk* chunk = mixer.load_wav_rw(file, 1);  // closes the file itself
    if (chunk != nullptr && chunk->allocated != 0 && chunk->alen > 0) {
        void* fitted = SDL_realloc(chunk->abuf, chunk->alen);
        if (fitted != nullptr) chunk->abuf = static_cast<Uint8*>(fitted);
    }
    return chunk;
}

void free_chunk(Chunk chunk) {
    if (chunk != nullptr) mixer.free_chunk(static_cast<Mix_Chunk*>(chunk));
}

int play_chunk(Chunk chunk) {
    if (chunk == nullptr) return -1;
    return mixer.play_channel_timed(FIRST_FREE_CHANNEL, static_cast<Mix_Chunk*>(chunk), PLAY_ONCE, NO_TIME_LIMIT);
}

void set_panning(int channel, int left, int right) {
    if (mixer_open()) mixer.set_panning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
}

Music load_music(const char* path) { return mixer_open() ? mixer.load_mus(path) : nullptr; }

void play_music(Music music, int loops) {
    if (music != nullptr) mixer.play_music(static_cast<Mix_Music*>(music), loops);
}

void halt_music() {
    if (mixer_open()) mixer.halt_music();
}

void free_music(Music music) {
    if (music != nullptr) mixer.free_music(static_cast<Mix_Music*>(music));
}

void fade_out_music(int ms) {
    if (mixer_open()) mixer.fade_out_music(ms);
}

}  // namespace vorlank::media
