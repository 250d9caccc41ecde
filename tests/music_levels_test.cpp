// The measures of a piece: quiet stretches, the tune against its band, sections heard
// again, and a loop that closes home.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels.h"
#include "score.h"
#include "support/scores.h"
#include "synth.h"

namespace vorlank::music {
namespace {

using test::parse_or_fail;

// A loop with one quiet stretch: the quietest window finds it, also when it runs round
// the seam, and the melody voices leave out drums and everything below middle C.
TEST(MusicLevels, QuietStretchesAndTheTuneAreFound) {
    Pcm pcm;
    const size_t frames = 10 * SAMPLE_RATE;
    pcm.samples.assign(2 * frames, 0.5f);
    for (size_t i = 0; i < 2 * frames; i += 2) pcm.samples[i + 1] = -0.5f;
    auto hush = [&](double from, double to) {
        for (size_t i = static_cast<size_t>(from * SAMPLE_RATE); i < static_cast<size_t>(to * SAMPLE_RATE); ++i)
            pcm.samples[2 * (i % frames)] = pcm.samples[2 * (i % frames) + 1] = 0.0f;
    };
    hush(4, 6.5);  // longer than the window, so one window start falls wholly inside
    Stretch q = quietest_stretch(pcm);
    EXPECT_LT(q.rms, 1e-6);
    EXPECT_GE(q.at, 4);
    EXPECT_LE(q.at, 4.5);

    for (float& s : pcm.samples) s = s == 0 ? 0.5f : s;
    hush(8.8, 11.3);  // the end of the loop and its start
    q = quietest_stretch(pcm);
    EXPECT_LT(q.rms, 1e-6);
    EXPECT_GE(q.at, 8.8);
    EXPECT_LE(q.at, 9.3);
    const Levels m = measure(pcm, 1.0);
    EXPECT_LT(m.opening, 1e-6) << "the opening second is silent";

    const Score tune = melody_voices(
        parse_or_fail("tempo 120\ninstrument lead\ninstrument bass\ninstrument drum wave=snare\n"
                      "track lead\n c4 b3 e5 r\nend\ntrack bass\n c2 g2 c3 c#4\nend\ntrack drum\n x c5 x x\nend\n"));
    std::vector<int> kept;
    for (const Track& t : tune.tracks)
        for (const Note& n : t.notes) kept.push_back(n.key);
    EXPECT_EQ(kept, (std::vector<int>{60, 76, 61}));
}

// The tune against its band, weighed by loudness: a part with the tune's wave at a third
// of its gain sits 9.5 dB under it while both play, one three times as loud 9.5 dB over, and
// the beats where the tune is under a part are counted only while the tune plays.
TEST(MusicLevels, TheTuneIsWeighedAgainstEveryPart) {
    auto balance = [](const std::string& pad_gain) {
        return tune_balance(parse_or_fail(
            "tempo 120\ninstrument lead wave=sine sustain=1 gain=0.3\ninstrument pad wave=sine sustain=1 gain=" +
            pad_gain +
            "\ninstrument kick wave=kick gain=0.02\ntune lead\n"
            "track lead\n a4:1 r:1\nend\ntrack pad\n e4:1 e4:1\nend\ntrack kick\n [x:4]8\nend\n"));
    };
    const Balance quiet = balance("0.1"), loud = balance("0.9");
    ASSERT_TRUE(quiet.has_tune);
    ASSERT_EQ(quiet.parts.size(), 2u);
    EXPECT_EQ(quiet.parts[0].name, "pad");
    EXPECT_NEAR(quiet.parts[0].db, -9.5 + 3, 1.0) << "the tune plays half the loop, the pad all of it";
    EXPECT_NEAR(loud.parts[0].db, 9.5 + 3, 1.0);
    EXPECT_EQ(quiet.under_share, 0.0);
    EXPECT_EQ(loud.under_share, 1.0) << "the bar of rest is not counted";
    EXPECT_FALSE(tune_balance(parse_or_fail("tempo 120\ninstrument a\ntrack a\n c4\nend\n")).has_tune);

    Score score;
    std::string error;
    EXPECT_FALSE(parse_score("tempo 120\ninstrument k wave=kick\ntune k\n", "piece", score, error));
    EXPECT_NE(error.find("piece:3: 'k' is a drum"), std::string::npos) << error;
    EXPECT_FALSE(parse_score("tempo 120\ntune lead\n", "piece", score, error));
    EXPECT_NE(error.find("piece:2: no instrument named 'lead'"), std::string::npos) << error;
}

// Sections of eight bars, one note a bar: a section that comes back a third time is
// found wherever it starts, round the seam too, while a doubling an octave down is no
// change and a new last bar is.
TEST(MusicLevels, SectionsHeardThreeTimesAreFound) {
    const std::string head =
        "tempo 240\ninstrument lead\ninstrument low\ntune lead low\n"
        "pattern sa\n c5:1 d5 e5 f5 g5 a5 b5 c6\nend\npattern sb\n e5:1 e5 e5 e5 d5 d5 d5 d5\nend\n"
        "pattern sa2\n c5:1 d5 e5 f5 g5 a5 b5 d6\nend\n";
    struct Case {
        std::string lead, low;
        int times, bar;  // bar -1: any
    };
    const std::vector<Case> cases = {
        {"sa sa sb sa", "[r:1]32", 3, 0},
        {"sa sa sb sa2", "[r:1]32", 2, 0},
        {"sa sa sb sa", "[r:1]8 sa-12 [r:1]16", 3, 0},              // the doubling changes nothing heard as a change
        {"g5:1 a5 b5 c6 sa sb sa c5:1 d5 e5 f5", "[r:1]32", 3, 4},  // the third runs over the seam
        {"[r:1]8 sa sb sa2", "[r:1]32", 1, -1},
    };
    for (const Case& c : cases) {
        const Repeat r = most_repeated_section(
            parse_or_fail(head + "track lead\n " + c.lead + "\nend\ntrack low\n " + c.low + "\nend\n"));
        EXPECT_EQ(r.times, c.times) << c.lead << " / " << c.low;
        if (c.bar >= 0) {
            EXPECT_EQ(r.bar, c.bar) << c.lead << " / " << c.low;
        }
    }
}

// A loop that ends on a full cadence home ends every time round; one that closes on the
// dominant, or with the bass away from home, leads back into its start.
TEST(MusicLevels, ALoopThatClosesHomeIsFound) {
    struct Case {
        std::string tune_end, bass_end;
        bool home;
    };
    const std::vector<Case> cases = {{"g4", "g2", true}, {"d4", "d2", false}, {"g4", "c2", false}, {"b4", "g2", false}};
    for (const Case& c : cases)
        EXPECT_EQ(closes_home(parse_or_fail("tempo 120\ninstrument lead\ninstrument bass\ntune lead\n"
                                            "track lead\n b4 a4 " +
                                            c.tune_end +
                                            ":2\nend\n"
                                            "track bass\n g2:2 d2:4 " +
                                            c.bass_end + "\nend\n")),
                  c.home)
            << c.tune_end << " over " << c.bass_end;
}

}  // namespace
}  // namespace vorlank::music
