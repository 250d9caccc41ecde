// The music synthesiser's render: the seamless loop, its level, and the files it encodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "encode.h"
#include "levels.h"
#include "score.h"
#include "support/scores.h"
#include "synth.h"

namespace vorlank::music {
namespace {

using test::parse_or_fail;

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

}  // namespace
}  // namespace vorlank::music
