// A click at the loop point shows as a step from the last sample to the first that
// is larger than the steps around it; a drop-out shows as a quiet stretch or as bars
// with nothing above the bass. These numbers make both visible.
#include "levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vorlank::music {

namespace {

// Measures stereo PCM and puts the figures into one line of text. measure scans the samples for
// peak, energy and offset, then the steps between neighbouring frames, and leaves the windowed
// figures to quietest_stretch and stretch_rms, which work on running energy sums. quietest_melody
// renders the tune without its accompaniment and puts it through the same window search, so its
// result can be set against the full mix.
constexpr double STEP_PERCENTILE = 0.999;

// Zero has no finite logarithm, so silence prints as -999. 1.0 gives 0 dBFS and 0.5 about -6.
double dbfs(double v) { return v > 0 ? 20.0 * std::log10(v) : -999.0; }

// Energy of both channels summed up to each frame, so any stretch's RMS is one subtraction.
std::vector<double> running_energy(const Pcm& pcm) {
    const size_t frames = pcm.frames();
    std::vector<double> sum(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double l = pcm.samples[2 * i], r = pcm.samples[2 * i + 1];
        sum[i + 1] = sum[i] + l * l + r * r;
    }
    return sum;
}

// RMS of the frames from start on, count of them, wrapping past the end to the start.
double stretch_rms(const std::vector<double>& sum, size_t start, size_t count) {
    const size_t frames = sum.size() - 1;
    double energy = 0;
    if (start + count <= frames) {
        energy = sum[start + count] - sum[start];
    } else {
        energy = sum[frames] - sum[start] + sum[start + count - frames];
    }
    return std::sqrt(std::max(0.0, energy) / (2.0 * count));
}

}  // namespace

// At a tempo of 120 a bar lasts 2 seconds. The tempo must not be zero.
double bar_seconds(const Score& score) { return 4 * 60.0 / score.tempo; }

// Windows start all along the loop, and the late ones wrap to the beginning, so a quiet patch
// across the seam is found too. When two are equally quiet the earlier one is kept.
Stretch quietest_stretch(const Pcm& pcm) {
    Stretch q;
    const size_t frames = pcm.frames();
    if (frames == 0) return q;
    const std::vector<double> sum = running_energy(pcm);
    // At 22050 Hz the window is 44100 frames and the step 1102. Capping the window at the whole
    // length means stretch_rms wraps at most once.
    const size_t window = std::min(frames, static_cast<size_t>(QUIET_WINDOW_SECONDS * pcm.rate));
    // At very low rates the product would truncate to 0 and the loop below would not advance,
    // hence the minimum of one frame.
    const size_t step = std::max<size_t>(1, static_cast<size_t>(QUIET_WINDOW_STEP * pcm.rate));
    q.rms = stretch_rms(sum, 0, window);
    for (size_t start = step; start < frames; start += step) {
        const double rms = stretch_rms(sum, start, window);
        if (rms < q.rms) {
            q.rms = rms;
            q.at = static_cast<double>(start) / pcm.rate;
        }
    }
    return q;
}

// Works on a copy and empties tracks instead of removing them, so the tempo and length of the
// score stay unchanged and times in the tune match times in the piece.
Score melody_voices(const Score& score) {
    Score tune = score;
    for (Track& track : tune.tracks) {
        const Wave wave = score.instruments[track.instrument].wave;
        const bool drum = wave == Wave::kick || wave == Wave::snare || wave == Wave::hat;
        // Drum tracks lose all their notes whatever the key; on other tracks key 59 goes and key
        // 60 stays.
        std::erase_if(track.notes, [&](const Note& n) { return drum || n.key < MELODY_LOW_KEY; });
    }
    return tune;
}

Stretch quietest_melody(const Score& score, double scale) {
    Pcm tune = render_loop(melody_voices(score), SAMPLE_RATE);
    // Uses the gain of the full piece; levelling the tune by itself would hide how quiet it is in
    // the mix.
    for (float& s : tune.samples) s = static_cast<float>(s * scale);
    return quietest_stretch(tune);
}

// With fewer than two frames there is no step to measure, and the result stays all zeros.
Levels measure(const Pcm& pcm, double opening_seconds) {
    Levels m;
    const size_t frames = pcm.frames();
    if (frames < 2) return m;
    const auto& s = pcm.samples;
    m.seconds = static_cast<double>(frames) / pcm.rate;
    double energy = 0, sum[2] = {0, 0};
    for (size_t i = 0; i < s.size(); ++i) {
        m.peak = std::max(m.peak, static_cast<double>(std::fabs(s[i])));
        energy += static_cast<double>(s[i]) * s[i];
        sum[i % 2] += s[i];
    }
    m.rms = std::sqrt(energy / s.size());
    std::vector<float> steps;
    steps.reserve(s.size());
    for (size_t c = 0; c < 2; ++c) {
        m.dc[c] = sum[c] / frames;
        // The loop plays frame 0 straight after the last frame, so this is the step heard at the
        // wrap.
        m.seam_step = std::max(m.seam_step, static_cast<double>(std::fabs(s[c] - s[2 * (frames - 1) + c])));
        for (size_t i = 0; i + 1 < frames; ++i) {
            const float step = std::fabs(s[2 * (i + 1) + c] - s[2 * i + c]);
            steps.push_back(step);
            // With 5000 frames this takes the steps from i = 0 to 1022 and from 3975 to the end,
            // so the seam is judged against the music on both sides of it.
            if (i + 1 < SEAM_NEIGHBOURHOOD || i + 1 + SEAM_NEIGHBOURHOOD >= frames)
                m.near_step = std::max(m.near_step, static_cast<double>(step));
        }
    }
    // 1001 frames give 2000 steps over both channels, and the index is 1997. nth_element places
    // just that value correctly and shuffles the others, so the order of steps is lost from here
    // on.
    auto nth = steps.begin() + static_cast<std::ptrdiff_t>(STEP_PERCENTILE * (steps.size() - 1));
    std::nth_element(steps.begin(), nth, steps.end());
    m.step_p999 = *nth;
    m.quietest = quietest_stretch(pcm);
    // At least one frame, because stretch_rms divides by the count, and no more than the loop
    // holds.
    const size_t opening = std::clamp<size_t>(static_cast<size_t>(opening_seconds * pcm.rate), 1, frames);
    m.opening = stretch_rms(running_energy(pcm), 0, opening);
    return m;
}

std::string describe(const Levels& m) {
    char line[384];
    std::snprintf(line, sizeof line,
                  "%.2f s, peak %.1f dBFS, rms %.1f dBFS, dc %+.5f/%+.5f, seam step %.4f "
                  "(near the seam up to %.4f, 99.9%% of steps below %.4f), opening %.1f dBFS, "
                  "quietest %.0f s %.1f dBFS at %.2f s",
                  m.seconds, dbfs(m.peak), dbfs(m.rms), m.dc[0], m.dc[1], m.seam_step, m.near_step, m.step_p999,
                  dbfs(m.opening), QUIET_WINDOW_SECONDS, dbfs(m.quietest.rms), m.quietest.at);
    return line;
}

}  // namespace vorlank::music
