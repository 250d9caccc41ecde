// The browser's sound and music: Emscripten's SDL_mixer, linked, on Web Audio. A stage's
// music may not have arrived when the stage asks for it; the page's loop starts it later.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <string>

#include "platform/media/media.h"
#include "platform/media/web.h"

namespace vorlank::media {

namespace {

constexpr int FIRST_FREE_CHANNEL = -1;
constexpr int PLAY_ONCE = 0;
constexpr int NO_TIME_LIMIT = -1;

std::string late_music;  // empty unless a stream was wanted and missing

}  // namespace

bool open_audio(int frequency, int channels, int chunk_frames) {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return false;
    return Mix_OpenAudio(frequency, AUDIO_S16LSB, channels, chunk_frames) == 0;
}

// The browser's mixer decodes through Web Audio and keeps no buffer to fit.
Chunk load_wav(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) return nullptr;
    return Mix_LoadWAV_RW(file, 1);  // closes the file itself
}

void free_chunk(Chunk chunk) {
    if (chunk != nullptr) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
}

int play_chunk(Chunk chunk) {
    if (chunk == nullptr) return -1;
    return Mix_PlayChannelTimed(FIRST_FREE_CHANNEL, static_cast<Mix_Chunk*>(chunk), PLAY_ONCE, NO_TIME_LIMIT);
}

void set_panning(int channel, int left, int right) {
    Mix_SetPanning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
}

Music load_music(const char* path) {
    Music music = Mix_LoadMUS(path);
    web::music_requested(path, music != nullptr);
    return music;
}

void play_music(Music music, int loops) {
    if (music != nullptr) Mix_PlayMusic(static_cast<Mix_Music*>(music), loops);
}

void halt_music() {
    web::music_stopped();
    Mix_HaltMusic();
}

void free_music(Music music) {
    if (music != nullptr) Mix_FreeMusic(static_cast<Mix_Music*>(music));
}

void fade_out_music(int ms) {
    web::music_stopped();
    Mix_FadeOutMusic(ms);
}

}  // namespace vorlank::media

namespace vorlank::media::web {

void music_requested(const char* path, bool loaded) { late_music = loaded || path == nullptr ? "" : path; }

void music_stopped() { late_music.clear(); }

bool late_music_arrived() {
    struct stat info {};
    return !late_music.empty() && stat(late_music.c_str(), &info) == 0;
}

const char* late_music_path() { return late_music.c_str(); }

}  // namespace vorlank::media::web
