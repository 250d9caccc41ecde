// The pieces the build generates: each loops cleanly, never drops out, and is what a new
// render of its source writes; every stage plays one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encode.h"
#include "levels.h"
#include "score.h"
#include "synth.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace vorlank::music {
namespace {

// The pieces the build wrote into data/, decoded as the mixer would play them.
const std::vector<int> PIECES = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

constexpr double OPENING_DB = -2;    // the first bar, heard at every wrap, against the piece's rms
constexpr double BRIDGE_DB = -10;    // the quietest 2 s even of a thin bridge
constexpr int BRIDGE_BARS = 8;       // the longest stretch whose 2 s may fall more than 3 dB under
constexpr double TUNE_DB = -8;       // the quietest 2 s of the voices above the bass
constexpr double LEAD_DB = 3;        // how far every other part stays under the tune over the loop
constexpr double UNDER_SHARE = 0.2;  // of the beats the tune plays, the most in which a part is louder
constexpr double CONTRAST_DB = 3;    // the loudest four bars over the quietest

double db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

class MusicFiles : public ::testing::TestWithParam<int> {};

TEST_P(MusicFiles, LoopsCleanlyNeverDropsOutAndIsUpToDate) {
    const std::string name = "bgm" + std::to_string(GetParam());
    Score score;
    std::string error;
    ASSERT_TRUE(read_score(std::string(VORLANK_MUSIC_SOURCES) + "/" + name + ".txt", score, error)) << error;
    Pcm pcm;
    ASSERT_TRUE(decode_ogg("data/" + name + ".ogg", pcm)) << name;
    const Levels m = measure(pcm, bar_seconds(score));
    SCOPED_TRACE(name + ": " + describe(m));
    EXPECT_EQ(pcm.rate, SAMPLE_RATE);
    EXPECT_GE(m.seconds, 40.0);
    EXPECT_LE(m.seconds, 90.0);
    // At the common level, which leaves the sounds of play their room over the music
    // (the encoder may overshoot the rendered peak a little).
    EXPECT_LT(m.peak, 1.25 * PEAK_LIMIT) << "louder than the common level";
    EXPECT_GT(m.rms, TARGET_RMS / 2) << "too quiet";
    EXPECT_LT(std::fabs(m.dc[0]), 0.002);
    EXPECT_LT(std::fabs(m.dc[1]), 0.002);
    // No click: wrapping from the last sample to the first is no sharper a step
    // than the music makes anywhere near it, nor than almost anywhere at all.
    EXPECT_LE(m.seam_step, m.near_step);
    EXPECT_LE(m.seam_step, m.step_p999);
    // No intro that comes round again, and no stretch where the music falls away.
    EXPECT_GE(db(m.opening / m.rms), OPENING_DB) << "the first bar is an intro, not the loop";
    // One thinner bridge at most, and even there the music goes on.
    const Thin thin = thin_stretch(pcm);
    EXPECT_LE(thin.seconds, (BRIDGE_BARS + 0.5) * bar_seconds(score))
        << "the music is thin for " << thin.seconds << " s from " << thin.from << " s";
    EXPECT_GE(db(m.quietest.rms / m.rms), BRIDGE_DB) << "the music falls away from " << m.quietest.at << " s";
    const std::vector<double> phrases = phrase_levels(pcm, bar_seconds(score));
    ASSERT_FALSE(phrases.empty());
    EXPECT_GE(*std::max_element(phrases.begin(), phrases.end()) - *std::min_element(phrases.begin(), phrases.end()),
              CONTRAST_DB)
        << "every four bars sound alike";

    Pcm fresh = render_loop(score);
    remove_dc(fresh);
    const double scale = level(fresh);
    const Stretch tune = quietest_melody(score, scale);
    EXPECT_GE(db(tune.rms / m.rms), TUNE_DB) << "drums and bass alone from " << tune.at << " s";

    // The tune leads: no part is as loud over the loop, few beats bury it, and it is
    // there in every 2 s, the bridge too.
    const Balance balance = tune_balance(score);
    ASSERT_TRUE(balance.has_tune) << "the source names no voice as its tune";
    for (const Part& part : balance.parts) EXPECT_LE(part.db, -LEAD_DB) << part.name << " is as loud as the tune";
    EXPECT_LE(balance.under_share, UNDER_SHARE) << "the tune is under a part in its beats";
    const Stretch melody = quietest_tune(score, scale);
    EXPECT_GE(db(melody.rms / m.rms), BRIDGE_DB) << "the tune is gone from " << melody.at << " s";
    // No section comes round a third time as it was, and the loop never ends on itself.
    const Repeat repeat = most_repeated_section(score);
    EXPECT_LE(repeat.times, 2) << "bars " << repeat.bar + 1 << " to " << repeat.bar + SECTION_BARS;
    EXPECT_FALSE(closes_home(score)) << "the loop closes on a full cadence home";

    std::ifstream file("data/" + name + ".ogg", std::ios::binary);
    const std::vector<uint8_t> built((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(encode_ogg(fresh, score.title) == built)
        << "a new render is not byte for byte the file the build wrote";
}

// Every stage opens "data/bgm<its number>.ogg" as it starts; a number without a piece
// would play the stage in silence.
TEST(MusicFiles, EveryStagePlaysAPieceTheBuildWrote) {
    for (int32_t number : {0, 1, 2, 10, 11, 12, 20, 21, 22}) {
        ASSERT_EQ(load_stage(number), 0) << "stage " << number;
        char path[32];
        std::snprintf(path, sizeof path, "data/bgm%d.ogg", stage_data.music_number);
        Pcm pcm;
        EXPECT_TRUE(decode_ogg(path, pcm)) << "stage " << number << " plays " << path;
        EXPECT_NE(std::find(PIECES.begin(), PIECES.end(), stage_data.music_number), PIECES.end())
            << "stage " << number << " plays " << path << ", which music_files_test does not check";
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, MusicFiles, ::testing::ValuesIn(PIECES),
                         [](const ::testing::TestParamInfo<int>& info) { return "bgm" + std::to_string(info.param); });

}  // namespace
}  // namespace vorlank::music
