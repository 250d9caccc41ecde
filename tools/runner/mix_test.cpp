// What the player hears: the mixer's arithmetic on a small fixture, then every clearing
// replay played through the whole game and mixed: no sample may clip, and the sounds
// that answer the player's blows must stand over the music.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "encode.h"
#include "listen.h"
#include "mixdown.h"
#include "platform/audio.h"
#include "platform/media/headless.h"
#include "play.h"
#include "script.h"
#include "support/test_support.h"
#include "synth.h"

namespace vorlank {
namespace {

namespace headless = media::headless;
using runner::MIX_BLOCK;

constexpr int SOUND_SLASH = 0, SOUND_FOOTSTEP = 4, SOUND_ENEMY_HIT = 6, SOUND_FLAP = 10, SOUND_SPECIAL = 12,
              SOUND_LARGE_HIT = 13;
constexpr double HIT_OVER_MUSIC_DB = 5.0;
constexpr double SILENCE_LUFS = -70.0;

// Mixes a replay as vorlank-run --wav does.
runner::Mixdown mix_replay(const runner::Script& script) {
    test::reset_game_state(script.seed);
    runner::begin_run(script);
    headless::set_recording(false);
    runner::Mixdown mix;
    size_t calls_seen = 0;
    for (uint8_t held : script.frames) {
        const uint32_t tick = media::ticks();
        runner::play_frame(held);
        runner::hear_frame(mix, tick, calls_seen);
    }
    runner::hear_end(mix);
    return mix;
}

std::vector<std::string> replay_paths() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(VORLANK_REPLAY_DIR))
        if (entry.path().extension() == ".script") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string write_mono_wav(const std::string& name, const std::vector<int16_t>& samples) {
    const std::string path = ::testing::TempDir() + "mix_test_" + name + ".wav";
    std::vector<int16_t> stereo;
    for (int16_t s : samples) stereo.insert(stereo.end(), {s, s});
    EXPECT_TRUE(runner::write_stereo_wav(path, stereo));
    return path;
}

headless::PlayedSound played(const std::string& path, int channel, int left, int right, uint64_t first_frame) {
    return headless::PlayedSound{channel, left, right, nullptr, path, first_frame};
}

// What one block of the mixer does with sounds: each starts at its block, each side is
// scaled by volume/255 and truncated toward zero, and additions saturate.
TEST(MixArithmetic, SoundsStartAtTheirBlockPanAndSaturate) {
    const std::string loud = write_mono_wav("loud", std::vector<int16_t>(100, 30000));
    const std::string quiet = write_mono_wav("quiet", {1000, -1000, 1, -1});
    runner::Mixdown mix;
    mix.sound(played(quiet, 0, 127, 254, MIX_BLOCK));
    mix.sound(played(loud, 1, 255, 0, 2 * MIX_BLOCK));
    mix.sound(played(loud, 2, 255, 0, 2 * MIX_BLOCK));
    mix.finish();
    const auto& out = mix.out();
    ASSERT_EQ(mix.frames(), 3 * MIX_BLOCK);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 2 * MIX_BLOCK, [](int16_t s) { return s == 0; }));
    // 1000 x 127/255 is 498.04, x 254/255 is 996.08; 1 x 127/255 truncates to 0.
    const int16_t quiet_mixed[] = {498, 996, -498, -996, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * MIX_BLOCK + i], quiet_mixed[i]) << "sample " << i;
    // Two sounds of 30000 on the left hold at the limit; the right side stays silent.
    EXPECT_EQ(out[4 * MIX_BLOCK], INT16_MAX);
    EXPECT_EQ(out[4 * MIX_BLOCK + 1], 0);
    EXPECT_EQ(mix.clipped(), 100u);
    EXPECT_EQ(mix.sounds()[0].frames, 4u);
}

// The music is written before the sounds, at its volume: a fade of 250 ms takes six of the
// mixer's 46 ms steps (128 x 5/6, 4/6 ... 0), then the stream halts; it loops without a gap.
TEST(MixArithmetic, MusicFadesInStepsOfABlockAndLoops) {
    const std::string piece = "data/bgm1.ogg";
    runner::Mixdown reference, mix;
    reference.music_call(MIX_BLOCK, "load " + piece);
    reference.music_call(MIX_BLOCK, "play -1");
    reference.mix_until(MIX_BLOCK * 12);
    mix.music_call(MIX_BLOCK, "load " + piece);
    mix.music_call(MIX_BLOCK, "play -1");
    mix.music_call(5 * MIX_BLOCK, "fade 250");
    mix.mix_until(MIX_BLOCK * 12);
    ASSERT_TRUE(mix.problems().empty()) << mix.problems().front();
    ASSERT_TRUE(std::any_of(reference.music().begin() + 2 * MIX_BLOCK, reference.music().end(),
                            [](int16_t s) { return s != 0; }));
    const int volumes[12] = {0, 128, 128, 128, 128, 106, 85, 64, 42, 21, 0, 0};
    for (uint64_t block = 0; block < 12; ++block) {
        for (uint64_t i = 0; i < 2 * MIX_BLOCK; i += 97) {
            const size_t at = 2 * block * MIX_BLOCK + i;
            const int16_t unfaded = reference.music()[at];
            EXPECT_EQ(mix.music()[at], static_cast<int16_t>(unfaded * volumes[block] / 128)) << "block " << block;
        }
    }
    // The loop: the stream's first frame follows its last one.
    OggVorbis_File file;
    ASSERT_EQ(ov_fopen(piece.c_str(), &file), 0);
    const auto length = static_cast<uint64_t>(ov_pcm_total(&file, -1));
    ov_clear(&file);
    runner::Mixdown looped;
    looped.music_call(MIX_BLOCK, "load " + piece);
    looped.music_call(MIX_BLOCK, "play -1");
    looped.mix_until(MIX_BLOCK + length + MIX_BLOCK);
    const auto& music = looped.music();
    for (uint64_t i = 0; i < 2 * MIX_BLOCK; ++i)
        ASSERT_EQ(music[2 * (MIX_BLOCK + length) + i], music[2 * MIX_BLOCK + i]) << "sample " << i << " after the wrap";
}

// A sound requested every so many frames for two seconds at one pan, through the game's
// audio layer and the backend's channels, mixed without music.
runner::Mixdown train(int sound, int every, int32_t pan) {
    test::reset_game_state();
    load_sound(sound, ("data/" + std::to_string(sound) + ".wav").c_str());
    runner::Mixdown mix;
    constexpr uint32_t FRAME_MS[] = {16, 17, 17};
    for (int frame = 0; frame < 120; ++frame) {
        if (frame % every == 0) play_sound_panned(sound, pan);
        headless::advance_ticks(FRAME_MS[frame % 3]);
    }
    for (const auto& played : headless::played_sounds()) mix.sound(played);
    mix.finish();
    return mix;
}

// Trains the game makes faster than one sound lasts: flaps as fast as the jump key can
// be pressed again (every other frame), the player at the edge of the view; the special
// attack's projectile, which restarts its sound every third frame, far out to one side.
// Copies started in one block of the mixer add in step, so a train peaks higher than
// one sound; with the loudest the music may be (the common peak limit) on top, the mix
// must still stay below full scale.
TEST(MixTrains, TheFastestTrainsLeaveRoomForTheMusic) {
    struct Case {
        const char* what;
        int sound, every;
        int32_t pan;
    };
    constexpr int32_t VIEW_EDGE_PAN = 160 / 3;  // the player's offset from the view's centre, over 3
    const Case cases[] = {
        {"flaps at the left edge", SOUND_FLAP, 2, VIEW_EDGE_PAN},
        {"flaps at the right edge", SOUND_FLAP, 2, -VIEW_EDGE_PAN},
        {"the special far to the left", SOUND_SPECIAL, 3, 200},
        {"the special far to the right", SOUND_SPECIAL, 3, -200},
        {"steps at the edge", SOUND_FOOTSTEP, 12, VIEW_EDGE_PAN},
    };
    // The loudest the music gets: the common peak limit, or a piece that decodes louder.
    double music_peak = music::PEAK_LIMIT;
    for (const auto& entry : std::filesystem::directory_iterator("data")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("bgm", 0) != 0 || entry.path().extension() != ".ogg") continue;
        music::Pcm pcm;
        ASSERT_TRUE(music::decode_ogg(entry.path().string(), pcm)) << name;
        for (float s : pcm.samples) music_peak = std::max(music_peak, static_cast<double>(std::fabs(s)));
    }
    std::printf("the music's loudest peak: %.2f dBFS\n", 20 * std::log10(music_peak));
    for (const Case& c : cases) {
        const runner::Mixdown mix = train(c.sound, c.every, c.pan);
        const double peak = mix.peak() / 32768.0;
        std::printf("%s: peak %.2f dBFS, with the music's peak %.2f dBFS\n", c.what, 20 * std::log10(peak),
                    20 * std::log10(peak + music_peak));
        EXPECT_LT(peak + music_peak, 1.0) << c.what;
    }
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

// The in-play level of each of a replay's sounds over the music: its loudest fifth of
// a second as mixed (with its pan) against the music over the same stretch.
std::map<int, std::vector<double>> over_the_music(const runner::Mixdown& mix) {
    const auto music = runner::k_weighted(mix.music());
    std::map<int, runner::DeviceSound> files;
    std::map<int, std::vector<double>> over;
    for (const runner::MixedSound& s : mix.sounds()) {
        if (s.sound < 0) continue;
        if (!files.count(s.sound)) {
            std::string error;
            files[s.sound] = runner::read_device_sound("data/" + std::to_string(s.sound) + ".wav", error);
        }
        std::vector<int16_t> panned = files[s.sound].frames;
        for (size_t i = 0; i < panned.size(); ++i) panned[i] = runner::pan_sample(panned[i], i % 2 ? s.right : s.left);
        const auto weighted = runner::k_weighted(panned);
        const uint64_t at = runner::loudest_window(weighted, s.frames);
        over[s.sound].push_back(runner::loudness(weighted, at, runner::EAR_WINDOW) -
                                runner::loudness(music, s.first_frame + at, runner::EAR_WINDOW));
    }
    return over;
}

TEST(MixEveryReplay, NoSampleClipsAndHitsStandOverTheMusic) {
    const auto paths = replay_paths();
    ASSERT_FALSE(paths.empty()) << VORLANK_REPLAY_DIR;
    for (const std::string& path : paths) {
        const std::string name = std::filesystem::path(path).filename().string();
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        runner::Script script;
        std::string error;
        ASSERT_TRUE(runner::parse_script(text.str(), script, error)) << path << ": " << error;
        const runner::Mixdown mix = mix_replay(script);
        EXPECT_TRUE(mix.problems().empty()) << name << ": " << mix.problems().front();
        EXPECT_EQ(mix.clipped(), 0u) << name << ", first at " << (mix.clips().empty() ? "" : mix.clips().front());

        std::printf("%s: %.1f s, peak %.2f dBFS at %s\n ", name.c_str(), mix.frames() / double(runner::MIX_RATE),
                    20 * std::log10(std::max(mix.peak(), 1) / 32768.0), mix.peak_note().c_str());
        const double music = runner::loudness(runner::k_weighted(mix.music()), 0, mix.frames());
        if (music < SILENCE_LUFS) {
            std::printf(" no music plays (its piece is missing): no balance to measure\n");
            continue;
        }
        auto over = over_the_music(mix);
        const char* names[] = {"hit", "large hit", "slash", "footstep", "flap"};
        const int sounds[] = {SOUND_ENEMY_HIT, SOUND_LARGE_HIT, SOUND_SLASH, SOUND_FOOTSTEP, SOUND_FLAP};
        for (int i = 0; i < 5; ++i) {
            const auto& v = over[sounds[i]];
            if (!v.empty())
                std::printf(" %s %zu x, median %+.1f dB, least %+.1f;", names[i], v.size(), median(v),
                            *std::min_element(v.begin(), v.end()));
        }
        std::printf(" over the music\n");
        if (!over[SOUND_ENEMY_HIT].empty()) {
            EXPECT_GE(median(over[SOUND_ENEMY_HIT]), HIT_OVER_MUSIC_DB) << name << ": hits drowned by the music";
        }
    }
}

}  // namespace
}  // namespace vorlank
