// Sounds through the real mixer (SDL's dummy audio driver): what is played must be the
// file's samples at the device's format, held in a buffer no longer than that.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/media/media.h"

namespace {

using namespace vorlank;

constexpr int FREQUENCY = 22050;  // the game's device format: 16-bit stereo at 22050 Hz
constexpr int CHANNELS = 2;
constexpr const char* SOUND_FILE = "data/9.wav";  // the longest of the game's sounds

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The samples of a 16-bit mono PCM file (the game's sound files are so, at the device's rate).
std::vector<int16_t> pcm_samples(const std::string& wav) {
    const size_t data = wav.find("data", 12);
    if (data == std::string::npos || wav.size() < data + 8) return {};
    std::vector<int16_t> samples((wav.size() - data - 8) / 2);
    std::memcpy(samples.data(), wav.data() + data + 8, samples.size() * 2);
    return samples;
}

class SoundChunkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(media::open_audio(FREQUENCY, CHANNELS, 1024)) << SDL_GetError();
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_EQ(Mix_QuerySpec(&frequency, &format, &channels), 1);
        ASSERT_EQ(frequency, FREQUENCY);
        ASSERT_EQ(format, AUDIO_S16LSB);
        ASSERT_EQ(channels, CHANNELS);
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_Quit();
        std::remove(path.c_str());
    }
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::string path = "/tmp/vorlank-chunk-" + std::to_string(getpid()) + ".wav";
};

TEST_F(SoundChunkTest, MonoFileIsPlayedOnBothSidesFromABufferOfItsConvertedLength) {
    const std::vector<int16_t> samples = pcm_samples(read_file(SOUND_FILE));
    ASSERT_GT(samples.size(), 1000u);
    auto* chunk = static_cast<Mix_Chunk*>(media::load_wav(SOUND_FILE));
    ASSERT_NE(chunk, nullptr) << Mix_GetError();
    // What SDL's own conversion makes of the samples (it goes through floats, so a
    // sample may move by one): the chunk must hold exactly that, on both sides.
    SDL_AudioCVT cvt;
    ASSERT_GE(SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, 1, FREQUENCY, AUDIO_S16LSB, CHANNELS, FREQUENCY), 0);
    std::vector<uint8_t> expected(samples.size() * 2 * static_cast<size_t>(cvt.len_mult));
    std::memcpy(expected.data(), samples.data(), samples.size() * 2);
    cvt.buf = expected.data();
    cvt.len = static_cast<int>(samples.size() * 2);
    ASSERT_EQ(SDL_ConvertAudio(&cvt), 0);
    ASSERT_EQ(cvt.len_cvt, static_cast<int>(samples.size() * 4));
    ASSERT_EQ(chunk->alen, samples.size() * 4);
    const auto* frames = reinterpret_cast<const int16_t*>(chunk->abuf);
    const auto* wanted = reinterpret_cast<const int16_t*>(expected.data());
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(frames[2 * i], wanted[2 * i]) << "left, frame " << i;
        ASSERT_EQ(frames[2 * i + 1], frames[2 * i]) << "right, frame " << i;
        ASSERT_LE(std::abs(frames[2 * i] - samples[i]), 1) << "frame " << i;
    }
    // The mixer converts into a buffer twice the converted length; only the played part
    // stays (glibc rounds a block this large to whole pages).
    EXPECT_LT(malloc_usable_size(chunk->abuf), chunk->alen + 4096);
    media::free_chunk(chunk);
}

TEST_F(SoundChunkTest, DamagedFilesAreNoSoundOrWhatTheyHold) {
    const std::string file = read_file(SOUND_FILE);
    for (const std::string& bytes : {std::string(), file.substr(0, 30), std::string("RIFF\0\0\0\0WAVE", 12)}) {
        write(bytes);
        EXPECT_EQ(media::load_wav(path.c_str()), nullptr) << bytes.size() << " bytes";
    }
    EXPECT_EQ(media::load_wav("/nonexistent/vorlank.wav"), nullptr);
    // Cut in the samples: at most the 500 samples that are there, on both sides.
    write(file.substr(0, 44 + 1000));
    auto* chunk = static_cast<Mix_Chunk*>(media::load_wav(path.c_str()));
    if (chunk != nullptr) {
        EXPECT_LE(chunk->alen, 500u * 4);
        media::free_chunk(chunk);
    }
}

}  // namespace
