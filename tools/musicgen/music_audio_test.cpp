// The generated music loads in the real mixer (SDL_mixer under SDL's dummy audio
// driver) through the same call the game's music stream makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/media/media.h"

namespace {

using namespace vorlank;

TEST(MusicAudio, EveryPieceLoadsAsMusic) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_GE(media::init(), 0);
    ASSERT_TRUE(media::open_audio(22050, 2, 1024)) << "the dummy audio device did not open";
    for (int n = 1; n <= 10; ++n) {
        const std::string path = "data/bgm" + std::to_string(n) + ".ogg";
        media::Music music = media::load_music(path.c_str());
        EXPECT_NE(music, nullptr) << path << " does not load as music";
        if (music) {
            media::play_music(music, -1);
            media::halt_music();
            media::free_music(music);
        }
    }
    // A file that is no music must fail, or the loads above prove nothing.
    EXPECT_EQ(media::load_music("data/img_heart"), nullptr);
    media::shutdown();
}

}  // namespace
