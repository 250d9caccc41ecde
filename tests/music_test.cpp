// The music synthesiser: the note format, the seamless loop, and the pieces the
// build generates.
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

namespace vorlank::music {
namespace {

Score parse_or_fail(const std::string& text) {
    Score score;
    std::string error;
    EXPECT_TRUE(parse_score(text, "piece", score, error)) << error;
    return score;
}

TEST(MusicScore, PatternsExpandToTimedNotes) {
    const Score score = parse_or_fail(
        "tempo 120\n"
        "instrument lead wave=pulse\n"
        "instrument drum wave=kick\n"
        "pattern riff\n"
        "  c4:8 e4 [g4:16 a4]2 ~:4 r:8   # the tie lengthens the last a4\n"
        "end\n"
        "track lead\n"
        "  riff riff+12 bb3:12 c#4 d4! e4:4.'\n"
        "end\n"
        "track drum\n"
        "  x:1 [x:8 r]3 r:4. x:4\n"
        "end\n");
    ASSERT_EQ(score.tracks.size(), 2u);
    EXPECT_DOUBLE_EQ(score.beats, 9.5);
    struct Expected {
        double start, length;
        int key;
    };
    const std::vector<Expected> lead = {
        {0, .5, 60},      {.5, .5, 64},     {1, .25, 67},    {1.25, .25, 69},          {1.5, .25, 67},
        {1.75, 1.25, 69}, {3.5, .5, 72},    {4, .5, 76},     {4.5, .25, 79},           {4.75, .25, 81},
        {5, .25, 79},     {5.25, 1.25, 81}, {7, 1. / 3, 58}, {7 + 1. / 3, 1. / 3, 61}, {7 + 2. / 3, 1. / 3, 62},
        {8, 1.5, 64}};
    const auto& notes = score.tracks[0].notes;
    ASSERT_EQ(notes.size(), lead.size());
    for (size_t i = 0; i < lead.size(); ++i) {
        EXPECT_NEAR(notes[i].start, lead[i].start, 1e-12) << "note " << i;
        EXPECT_NEAR(notes[i].length, lead[i].length, 1e-12) << "note " << i;
        EXPECT_EQ(notes[i].key, lead[i].key) << "note " << i;
    }
    EXPECT_GT(notes[14].velocity, 1.0) << "d4! is accented";
    EXPECT_LT(notes[15].velocity, 1.0) << "e4:4.' is soft";
    EXPECT_EQ(notes[0].velocity, 1.0);

    const auto& hits = score.tracks[1].notes;
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].key, -1);
    EXPECT_DOUBLE_EQ(hits[3].start, 6);
    EXPECT_DOUBLE_EQ(hits[4].start, 8.5);

    // Groups nest, and closing brackets may run together.
    const Score nested = parse_or_fail("tempo 60\ninstrument a\ntrack a\n [c4:8 [d4 e4]]3\nend\n");
    std::vector<int> keys;
    for (const Note& n : nested.tracks[0].notes) keys.push_back(n.key);
    EXPECT_EQ(keys, (std::vector<int>{60, 62, 64, 62, 64, 60, 62, 64, 62, 64, 60, 62, 64, 62, 64}));
    EXPECT_DOUBLE_EQ(nested.beats, 7.5);
}

TEST(MusicScore, MistakesAreReportedWithTheirLine) {
    const std::string head = "tempo 120\ninstrument lead wave=pulse\n";  // lines 1 and 2
    struct Case {
        std::string body, message;
    };
    const std::vector<Case> cases = {
        {"volume 3\n", "piece:3: unknown directive 'volume'"},
        {"track lead\n c4:5\nend\n", "piece:4: bad note 'c4:5'"},
        {"track lead\n c4 verse\nend\n", "piece:4: no pattern named 'verse'"},
        {"pattern a1\nend\n", "piece:3: pattern name 'a1' reads as a note"},
        {"pattern loop\n c4 loop\nend\ntrack lead\n loop\nend\n", "piece:4: pattern 'loop' contains itself"},
        {"track lead\n c4:1\nend\ntrack lead\n c4:2\nend\n",
         "piece:6: track 'lead' lasts 2 beats but the first track lasts 4"},
        {"track lead\n c4\n", "piece:3: 'lead' has no 'end'"},
        {"track lead\n [c4 d4\nend\n", "piece:4: '[' without ']'"},
        {"track lead\n c4 x\nend\n", "piece:4: 'x' is a drum hit"},
        {"track lead\n ~ c4\nend\n", "piece:4: '~' must follow a note"},
        {"track drum\n c4\nend\n", "piece:3: no instrument named 'drum'"},
        {"instrument pad wave=pulse loudness=3\n", "piece:3: unknown instrument field 'loudness'"},
        {"instrument pad wave=harp\n", "piece:3: unknown wave 'harp'"},
        {"instrument pad gain=5\n", "piece:3: 'gain' must lie in"},
        {"instrument bell wave=fm ratio=40\n", "piece:3: 'ratio' must lie in"},
        {"track lead\n c8+50\nend\n", "piece:4:"},
        {"track lead\n [[[[[[r:1]256]256]256]256]256]256\nend\n", "piece:4: the piece is longer than 4000 beats"},
        {"", "piece:1: no tracks"},
    };
    for (const Case& c : cases) {
        Score score;
        std::string error;
        EXPECT_FALSE(parse_score(head + c.body, "piece", score, error)) << c.body;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.body << "\ngave: " << error;
        EXPECT_TRUE(score.tracks.empty()) << "a failed parse leaves no half-read score";
    }
    Score score;
    std::string error;
    EXPECT_FALSE(parse_score("instrument lead\ntrack lead\n c4\nend\n", "piece", score, error));
    EXPECT_NE(error.find("no tempo"), std::string::npos) << error;
}

// A short loop whose sounds ring past its end: a tone released on the last beat,
// a hat on the last sixteenth, and an echo that carries everything round.
const char* SEAM_PIECE =
    "tempo 120\n"
    "echo 0.5 0.4\n"
    "instrument tone wave=sine attack=0.01 release=0.5 echo=0.6 gain=0.5\n"
    "instrument buzz wave=saw cutoff=2000 release=0.2 gain=0.2 pan=0.5\n"
    "instrument hat  wave=hat decay=0.05 gain=0.3 pan=-0.5\n"
    "track tone\n  r:2 a4:2\nend\n"
    "track buzz\n  [c3:8 g3]2 c3:4 e3:4\nend\n"
    "track hat\n  r:2. r:8 r:16 x:16\nend\n";

// The same score played three times in a row.
Score repeated_three_times(const Score& once) {
    Score three = once;
    three.beats = 3 * once.beats;
    for (Track& track : three.tracks) {
        const std::vector<Note> notes = track.notes;
        for (int pass = 1; pass < 3; ++pass)
            for (Note n : notes) {
                n.start += pass * once.beats;
                track.notes.push_back(n);
            }
        track.beats = three.beats;
    }
    return three;
}

TEST(MusicRender, TheLoopSoundsLikeMusicThatReallyRepeats) {
    const Score once = parse_or_fail(SEAM_PIECE);
    const Pcm loop = render_loop(once);
    const Pcm three = render_loop(repeated_three_times(once));
    const size_t frames = loop_frames(once, SAMPLE_RATE);
    ASSERT_EQ(frames, 4u * SAMPLE_RATE / 2);  // 4 beats at 120 a minute
    ASSERT_EQ(loop.frames(), frames);
    ASSERT_EQ(three.frames(), 3 * frames);

    // The middle pass of three is preceded by real music and followed by more, so a
    // seamless loop must match it sample for sample: same tails at its start, same
    // echoes, and hence no step where the end wraps to the start.
    double worst = 0, peak = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
        worst = std::max(worst, static_cast<double>(std::fabs(loop.samples[i] - three.samples[2 * frames + i])));
        peak = std::max(peak, static_cast<double>(std::fabs(loop.samples[i])));
    }
    EXPECT_GT(peak, 0.1);
    EXPECT_LT(worst, 1e-4 * peak);

    // The tone starts after two beats of rest, so anything in the first 0.1 s is the
    // release and echo of the previous pass, folded back onto the start.
    double start_energy = 0;
    for (size_t i = 0; i < 2 * SAMPLE_RATE / 10; i += 2) start_energy += std::fabs(loop.samples[i]);
    EXPECT_GT(start_energy, 1.0);
}

TEST(MusicRender, LevelledWithoutOffsetOrClipping) {
    const Score score = parse_or_fail(
        "tempo 120\n"
        "instrument thin wave=pulse duty=0.1 gain=2 sustain=1\n"  // a narrow pulse leans to one side
        "instrument kick wave=kick gain=2\n"
        "track thin\n  c3:1\nend\n"
        "track kick\n  [x:4]4\nend\n");
    const Pcm pcm = render_piece(score);
    const Levels m = measure(pcm);
    EXPECT_LT(std::fabs(m.dc[0]), 1e-6);
    EXPECT_LT(std::fabs(m.dc[1]), 1e-6);
    EXPECT_LE(m.peak, PEAK_LIMIT + 1e-6);
    EXPECT_LE(m.rms, TARGET_RMS + 1e-6);
    EXPECT_TRUE(std::fabs(m.peak - PEAK_LIMIT) < 1e-4 || std::fabs(m.rms - TARGET_RMS) < 1e-4)
        << "levelled to one of the two targets; peak " << m.peak << ", rms " << m.rms;
}

TEST(MusicRender, EncodesTheSameBytesEveryTimeAndDecodesToTheLoop) {
    const Score score = parse_or_fail(SEAM_PIECE);
    const Pcm pcm = render_piece(score);
    const std::vector<uint8_t> first = encode_ogg(pcm, "seam");
    EXPECT_EQ(encode_ogg(render_piece(score), "seam"), first);
    ASSERT_GT(first.size(), 4u);
    EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "OggS");

    const std::string path = ::testing::TempDir() + "music_test_seam.ogg";
    ASSERT_TRUE(write_file(path, first));
    Pcm decoded;
    ASSERT_TRUE(decode_ogg(path, decoded));
    std::remove(path.c_str());
    // Exactly the loop's length, or the seam would fall in the wrong place.
    ASSERT_EQ(decoded.frames(), pcm.frames());
    double error = 0, energy = 0;
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        const double d = decoded.samples[i] - pcm.samples[i];
        error += d * d;
        energy += static_cast<double>(pcm.samples[i]) * pcm.samples[i];
    }
    ASSERT_GT(energy, 0.0);
    EXPECT_LT(error, 0.05 * energy) << "the decoded sound strays from what was rendered";
}

TEST(MusicRender, WavHeaderDescribesTheSamples) {
    Pcm pcm;
    pcm.samples = {0.5f, -0.5f, 1.5f, -1.5f};  // the second frame is beyond full scale
    const std::vector<uint8_t> wav = encode_wav(pcm);
    ASSERT_EQ(wav.size(), 44u + 8u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[22], 2);  // channels
    EXPECT_EQ(wav[24] | wav[25] << 8, SAMPLE_RATE & 0xFFFF);
    auto sample = [&](int k) { return static_cast<int16_t>(wav[44 + 2 * k] | wav[45 + 2 * k] << 8); };
    EXPECT_EQ(sample(0), 16384);
    EXPECT_EQ(sample(1), -16384);
    EXPECT_EQ(sample(2), 32767) << "clamped, not wrapped";
    EXPECT_EQ(sample(3), -32767);
}

// Every pitched wave, the new ones with their extras, sounds at the note it is given:
// a4 for a second, its energy at 440 Hz far above that a semitone either side.
TEST(MusicRender, EveryWaveSoundsAtItsNote) {
    const std::vector<std::string> voices = {"wave=pulse duty=0.25",
                                             "wave=triangle",
                                             "wave=saw cutoff=3000",
                                             "wave=sine",
                                             "wave=fm ratio=1 index=2 index_decay=0.2",
                                             "wave=fm ratio=3.5 index=1.5",
                                             "wave=organ",
                                             "wave=saw detune=8",
                                             "wave=pulse detune=-12 vib_rate=5 vib_depth=0.1"};
    // Goertzel: the energy of one frequency in the left channel.
    auto energy_at = [](const Pcm& pcm, double hz) {
        const double w = 2 * 3.141592653589793 * hz / pcm.rate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < pcm.frames(); ++i) {
            const double s0 = pcm.samples[2 * i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    for (const std::string& voice : voices) {
        const Pcm pcm =
            render_loop(parse_or_fail("tempo 120\ninstrument v " + voice + " sustain=1\ntrack v\n a4:2\nend\n"));
        const double at = energy_at(pcm, 440), below = energy_at(pcm, 415.3), above = energy_at(pcm, 466.2);
        EXPECT_GT(at, 20 * below) << voice;
        EXPECT_GT(at, 20 * above) << voice;
    }
}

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
            << "stage " << number << " plays " << path << ", which music_test does not check";
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, MusicFiles, ::testing::ValuesIn(PIECES),
                         [](const ::testing::TestParamInfo<int>& info) { return "bgm" + std::to_string(info.param); });

}  // namespace
}  // namespace vorlank::music
