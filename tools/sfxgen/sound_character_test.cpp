// The sound effects as a player tells them apart: the enemy hit has weight, no two
// sounds share a colour, and the steps and wings sit under the blows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "listen.h"
#include "mixdown.h"

namespace vorlank {
namespace {

constexpr int SOUNDS = 17;
constexpr int SOUND_SLASH = 0, SOUND_FOOTSTEP = 4, SOUND_ENEMY_HIT = 6, SOUND_FLAP = 10;
constexpr int CENTRE_PAN_VOLUME = 127;  // both sides of a sound at the centre of the view
constexpr double MOST_ALIKE = 0.85;

std::vector<int16_t> mono(int sound) {
    std::string error;
    const runner::DeviceSound s = runner::read_device_sound("data/" + std::to_string(sound) + ".wav", error);
    EXPECT_TRUE(s.loaded) << error;
    std::vector<int16_t> left(s.frames.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = s.frames[2 * i];
    return left;
}

// The loudness of a sound's loudest fifth of a second, played at the centre of the view.
double centre_loudness(int sound) {
    const std::vector<int16_t> m = mono(sound);
    std::vector<int16_t> stereo(2 * m.size());
    for (size_t i = 0; i < m.size(); ++i)
        stereo[2 * i] = stereo[2 * i + 1] = runner::pan_sample(m[i], CENTRE_PAN_VOLUME);
    const auto weighted = runner::k_weighted(stereo);
    return runner::loudness(weighted, runner::loudest_window(weighted, m.size()), runner::EAR_WINDOW);
}

TEST(SoundCharacter, EnemyHitLastsLongEnoughToLandWithALowBody) {
    const std::vector<int16_t> hit = mono(SOUND_ENEMY_HIT);
    const double seconds = static_cast<double>(hit.size()) / runner::LISTEN_RATE;
    const double low = runner::energy_share_below(hit, 300);
    std::printf("enemy hit: %.0f ms, %.0f %% of its energy below 300 Hz\n", 1000 * seconds, 100 * low);
    EXPECT_GE(seconds, 0.150);
    EXPECT_LE(seconds, 0.200);
    EXPECT_GE(low, 0.25) << "a hit without a low body reads as a tick";
}

TEST(SoundCharacter, NoTwoSoundsShareTheirColour) {
    std::vector<std::vector<double>> spectra;
    for (int s = 0; s < SOUNDS; ++s) spectra.push_back(runner::mean_log_mel(mono(s)));
    struct Pair {
        double r;
        int a, b;
    };
    std::vector<Pair> pairs;
    for (int a = 0; a < SOUNDS; ++a)
        for (int b = a + 1; b < SOUNDS; ++b) pairs.push_back({runner::correlation(spectra[a], spectra[b]), a, b});
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) { return x.r > y.r; });
    std::printf("closest mean log-mel spectra:");
    for (size_t i = 0; i < 6; ++i) std::printf(" %d/%d %.3f", pairs[i].a, pairs[i].b, pairs[i].r);
    std::printf("\n");
    for (const Pair& p : pairs) EXPECT_LE(p.r, MOST_ALIKE) << "sounds " << p.a << " and " << p.b;
}

TEST(SoundCharacter, StepsAndWingsSitUnderTheBlows) {
    // Against the blows the player deals: the energy mean of the hit and the slash.
    const double hit = centre_loudness(SOUND_ENEMY_HIT), slash = centre_loudness(SOUND_SLASH);
    const double blows = 10 * std::log10((std::pow(10, hit / 10) + std::pow(10, slash / 10)) / 2);
    const double step = centre_loudness(SOUND_FOOTSTEP) - blows, flap = centre_loudness(SOUND_FLAP) - blows;
    std::printf("at the centre: hit %.1f LUFS, slash %.1f LUFS; footstep %+.1f dB, flap %+.1f dB against them\n", hit,
                slash, step, flap);
    std::printf("every sound against them:");
    for (int s = 0; s < SOUNDS; ++s) std::printf(" %d %+.1f", s, centre_loudness(s) - blows);
    std::printf(" dB\n");
    EXPECT_NEAR(hit, slash, 2.0) << "the two blows at one level";
    EXPECT_NEAR(step, -6.0, 1.5);
    EXPECT_NEAR(flap, -3.0, 1.0);
}

}  // namespace
}  // namespace vorlank
