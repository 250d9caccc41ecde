// Renders a score to stereo PCM that loops without a seam: tails that ring past
// the end are folded onto the start, and the echo runs as if the piece had already
// been playing, so the last sample flows into the first.
#pragma once
#include <cstdint>
#include <vector>

#include "score.h"

namespace vorlank::music {

constexpr int32_t SAMPLE_RATE = 22050;  // the rate the game opens the mixer at
// The music's level in play: an enemy hit must stand 5 dB and more over it, and two
// flaps at the edge of the view (or the special attack's train) on top of its loudest
// peak must stay below full scale.
constexpr double TARGET_RMS = 0.04;  // loudness of every piece (-28 dBFS), where most peak out ...
constexpr double PEAK_LIMIT = 0.25;  // ... unless that would peak above -12 dBFS

struct Pcm {
    int32_t rate = SAMPLE_RATE;
    std::vector<float> samples;  // interleaved left, right
    size_t frames() const { return samples.size() / 2; }
};

// Frames in one pass of the loop.
size_t loop_frames(const Score& score, int32_t rate);

// The loop as it sounds from the second pass on, before levelling.
Pcm render_loop(const Score& score, int32_t rate = SAMPLE_RATE);

// Subtracts each channel's mean; a constant shift keeps the seam continuous.
void remove_dc(Pcm& pcm);

// Scales to TARGET_RMS, or lower so the peak stays at PEAK_LIMIT; returns the factor.
double level(Pcm& pcm);

// render_loop, remove_dc and level: what goes into the files.
Pcm render_piece(const Score& score, int32_t rate = SAMPLE_RATE);

}  // namespace vorlank::music
