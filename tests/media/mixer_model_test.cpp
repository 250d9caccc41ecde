// The runner's mix against the real mixer (SDL_mixer under SDL's dummy audio driver): a
// short scene of panned sounds, music, a fade and a pile-up that saturates, captured from
// the mixer's own output, must come out of the model sample for sample.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mixdown.h"

namespace {

using namespace vorlank;
using runner::MIX_BLOCK;

std::vector<int16_t> heard;  // what the mixer made, block after block
uint64_t blocks_mixed = 0;

void capture(void*, Uint8* stream, int len) {
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    heard.insert(heard.end(), samples, samples + len / 2);
    ++blocks_mixed;
}

// Waits (in real time: the dummy driver keeps its clock) until the mixer has mixed this many blocks.
void wait_for_block(uint64_t block) {
    for (int waited = 0; waited < 5000; ++waited) {
        SDL_LockAudio();
        const bool done = blocks_mixed >= block;
        SDL_UnlockAudio();
        if (done) return;
        SDL_Delay(1);
    }
}

TEST(MixerModel, TheMixOfAShortSceneIsTheMixersSampleForSample) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(runner::MIX_RATE, AUDIO_S16LSB, 2, MIX_BLOCK), 0) << Mix_GetError();
    Mix_SetPostMix(capture, nullptr);
    const std::string hit = "data/6.wav", flap = "data/10.wav", large = "data/13.wav", piece = "data/bgm1.ogg";
    Mix_Chunk* hit_chunk = Mix_LoadWAV(hit.c_str());
    Mix_Chunk* flap_chunk = Mix_LoadWAV(flap.c_str());
    Mix_Chunk* large_chunk = Mix_LoadWAV(large.c_str());
    Mix_Music* music = Mix_LoadMUS(piece.c_str());
    ASSERT_TRUE(hit_chunk && flap_chunk && large_chunk && music) << Mix_GetError();

    // Each step is made with the audio locked, so it is taken up by the next callback,
    // and the model is given that block.
    runner::Mixdown model;
    auto sounds = [&](Mix_Chunk* chunk, const std::string& path, int copies, int left, int right) {
        SDL_LockAudio();
        const uint64_t first = blocks_mixed * MIX_BLOCK;
        for (int i = 0; i < copies; ++i) {
            const int channel = Mix_PlayChannelTimed(-1, chunk, 0, -1);
            ASSERT_GE(channel, 0);
            Mix_SetPanning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
            model.sound(media::headless::PlayedSound{channel, left, right, nullptr, path, first});
        }
        SDL_UnlockAudio();
    };
    auto music_calls = [&](const std::vector<std::string>& calls) {
        SDL_LockAudio();
        for (const std::string& call : calls) {
            if (call == "play -1") Mix_PlayMusic(music, -1);
            if (call == "fade 250") Mix_FadeOutMusic(250);
            model.music_call(blocks_mixed * MIX_BLOCK, call);
        }
        SDL_UnlockAudio();
    };
    wait_for_block(2);
    sounds(hit_chunk, hit, 1, 127, 254);
    wait_for_block(blocks_mixed + 6);
    music_calls({"load " + piece, "play -1"});
    wait_for_block(blocks_mixed + 10);
    sounds(flap_chunk, flap, 2, 254, 0);  // two flaps in one block, hard left, over the music
    wait_for_block(blocks_mixed + 4);
    music_calls({"fade 250"});
    wait_for_block(blocks_mixed + 10);
    sounds(large_chunk, large, 4, 254, 254);  // four at once on both sides: the sums saturate
    wait_for_block(blocks_mixed + 12);
    SDL_LockAudio();
    const std::vector<int16_t> real = heard;
    SDL_UnlockAudio();
    Mix_CloseAudio();
    SDL_Quit();

    model.mix_until(real.size() / 2);
    ASSERT_TRUE(model.problems().empty()) << model.problems().front();
    EXPECT_GT(model.clipped(), 0u) << "the scene should saturate, or the check of saturation proves nothing";
    ASSERT_EQ(model.out().size(), real.size());
    size_t differing = 0, first = real.size();
    for (size_t i = 0; i < real.size(); ++i) {
        if (model.out()[i] == real[i]) continue;
        ++differing;
        first = std::min(first, i);
    }
    EXPECT_EQ(differing, 0u) << "first at frame " << first / 2 << " of " << real.size() / 2 << ": model "
                             << (first < real.size() ? model.out()[first] : 0) << ", mixer "
                             << (first < real.size() ? real[first] : 0);
    EXPECT_GT(std::count_if(real.begin(), real.end(), [](int16_t s) { return s != 0; }), 20000)
        << "the mixer played next to nothing";
}

}  // namespace
