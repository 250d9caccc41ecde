// The generated sound effects load in the real mixer (SDL_mixer under SDL's dummy
// audio driver), the same call the game's sound slots make.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/media/media.h"

namespace {

using namespace vorlank;

TEST(DataAudio, EverySoundEffectLoadsInTheMixer) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_GE(media::init(), 0);
    ASSERT_TRUE(media::open_audio(22050, 2, 1024)) << "the dummy audio device did not open";
    for (int n = 0; n <= 16; ++n) {
        const std::string path = "data/" + std::to_string(n) + ".wav";
        media::Chunk chunk = media::load_wav(path.c_str());
        EXPECT_NE(chunk, nullptr) << path << " does not load";
        if (chunk) media::free_chunk(chunk);
    }
    // A file that is not a WAV must fail, or the check above proves nothing.
    EXPECT_EQ(media::load_wav("data/img_heart"), nullptr);
    media::shutdown();
}

}  // namespace
