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

constexpr double STEP_PERCENTILE = 0.999;

// Silence has no finite level, so it reads as -999. Half of full scale, 0.5, reads as about -6.0.
double dbfs(double v) { return v > 0 ? 20.0 * std::log10(v) : -999.0; }

// Energy of both channels summed up to each frame, so any stretch's RMS is one subtraction.
std::vector<double> running_energy(const Pcm& pcm) {
    const size_t frames = pcm.frames();
    // One entry more than there are frames, with sum[0] at 0: the energy of frames a up to but not
    // including b is sum[b] - sum[a].
    std::vector<double> sum(frames + 1, 0.0);
    for (size_t i = 0; i < frames; ++i) {
        const double l = pcm.samples[2 * i], r = pcm.samples[2 * i + 1];
        sum[i + 1] = sum[i] + l * l + r * r;
    }
    return sum;
}

// RMS of the frames from start on, count of them, wrapping past the end to the start.
double stretch_rms(const std::vector<double>& sum, size_t start, size_t count) {
    // Callers keep start within the loop and count from 1 to frames, so a stretch wraps at most
    // once. With 100 frames, start 90 and count 20, the energy is sum[100] - sum[90] for the tail
    // plus sum[10] for the head.
    const size_t frames = sum.size() - 1;
    double energy = 0;
    if (start + count <= frames) {
        energy = sum[start + count] - sum[start];
    } else {
        energy = sum[frames] - sum[start] + sum[start + count - frames];
    }
    // Subtracting large running sums can round to just under zero, which sqrt would turn into NaN.
    // The 2 is there because the sums hold both channels.
    return std::sqrt(std::max(0.0, energy) / (2.0 * count));
}

// The score with only the tracks keep() picks still sounding. The other tracks stay,
// emptied, so every drum keeps the noise seed of its place in the score.
template <class Keep>
Score only(const Score& score, Keep keep) {
    Score solo = score;
    for (size_t t = 0; t < solo.tracks.size(); ++t)
        if (!keep(t)) solo.tracks[t].notes.clear();
    return solo;
}

// A biquad from the audio cookbook, run twice round the loop so the second pass
// starts from the state the end of the first left, as when the loop repeats.
struct Biquad {
    // Already divided by a0, so filter_loop needs no sixth coefficient.
    double b0, b1, b2, a1, a2;
};

// Leaves low frequencies alone and lifts those well above hz by gain_db. a is the square root of
// the linear gain: 4 dB gives 1.259, whose square is 1.585.
Biquad high_shelf(double hz, double gain_db, double q, int32_t rate) {
    const double a = std::pow(10.0, gain_db / 40), w = 2 * 3.141592653589793 * hz / rate;
    const double c = std::cos(w), alpha = std::sin(w) / (2 * q), root = 2 * std::sqrt(a) * alpha;
    const double a0 = (a + 1) - (a - 1) * c + root;
    return {a * ((a + 1) + (a - 1) * c + root) / a0, -2 * a * ((a - 1) + (a + 1) * c) / a0,
            a * ((a + 1) + (a - 1) * c - root) / a0, 2 * ((a - 1) - (a + 1) * c) / a0,
            ((a + 1) - (a - 1) * c - root) / a0};
}

// The three b terms add up to zero, so a constant offset is removed entirely.
Biquad high_pass(double hz, double q, int32_t rate) {
    const double w = 2 * 3.141592653589793 * hz / rate, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// The first pass only warms up the filter's memory and must leave the samples untouched, since the
// second reads them again as input. Each channel starts with its own cleared memory.
void filter_loop(const Biquad& f, Pcm& pcm) {
    const size_t frames = pcm.frames();
    for (size_t c = 0; c < 2; ++c) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < frames; ++i) {
                float& s = pcm.samples[2 * i + c];
                const double x = s, y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                if (pass == 1) s = static_cast<float>(y);
            }
    }
}

// The loudness weighting of broadcast meters, at this rate.
Pcm weighted(const Score& score) {
    // Rendered without the scale level() gives the piece; tune_balance uses these results only as
    // ratios to one another, where a common scale cancels out.
    Pcm pcm = render_loop(score, SAMPLE_RATE);
    filter_loop(high_shelf(1681.97, 4.0, 0.7072, pcm.rate), pcm);
    filter_loop(high_pass(38.14, 0.5003, pcm.rate), pcm);
    return pcm;
}

}  // namespace

double bar_seconds(const Score& score) { return 4 * 60.0 / score.tempo; }

// Slides a window round the loop and keeps the lowest RMS; on a tie the earliest start wins. Empty
// input returns zeros.
Stretch quietest_stretch(const Pcm& pcm) {
    Stretch q;
    const size_t frames = pcm.frames();
    if (frames == 0) return q;
    const std::vector<double> sum = running_energy(pcm);
    // A loop shorter than the window is measured whole, which keeps count within stretch_rms's
    // limit. At 44100 Hz the window is 88200 frames and the step 2205.
    const size_t window = std::min(frames, static_cast<size_t>(QUIET_WINDOW_SECONDS * pcm.rate));
    const size_t step = std::max<size_t>(1, static_cast<size_t>(QUIET_WINDOW_STEP * pcm.rate));
    q.rms = stretch_rms(sum, 0, window);
    // Starts run to the very end of the loop, so the last windows reach across the seam.
    for (size_t start = step; start < frames; start += step) {
        const double rms = stretch_rms(sum, start, window);
        if (rms < q.rms) {
            q.rms = rms;
            q.at = static_cast<double>(start) / pcm.rate;
        }
    }
    return q;
}

// Works note by note, so a low track that climbs to key 60 keeps its notes from there up. Tracks
// left without notes stay in place, as in only().
Score melody_voices(const Score& score) {
    Score tune = score;
    for (Track& track : tune.tracks) {
        const Wave wave = score.instruments[track.instrument].wave;
        const bool drum = wave == Wave::kick || wave == Wave::snare || wave == Wave::hat;
        std::erase_if(track.notes, [&](const Note& n) { return drum || n.key < MELODY_LOW_KEY; });
    }
    return tune;
}

Stretch quietest_melody(const Score& score, double scale) {
    Pcm tune = render_loop(melody_voices(score), SAMPLE_RATE);
    for (float& s : tune.samples) s = static_cast<float>(s * scale);
    return quietest_stretch(tune);
}

Stretch quietest_tune(const Score& score, double scale) {
    Pcm tune = render_loop(only(score, [&](size_t t) { return score.instruments[score.tracks[t].instrument].tune; }));
    for (float& s : tune.samples) s = static_cast<float>(s * scale);
    return quietest_stretch(tune);
}

// Renders the score once for the tune, once for everything else together and once for each other
// track, so the cost grows with the number of tracks. Without a tune voice it returns before
// rendering anything.
Balance tune_balance(const Score& score) {
    Balance b;
    auto is_tune = [&](size_t t) { return score.instruments[score.tracks[t].instrument].tune; };
    std::vector<size_t> others;
    for (size_t t = 0; t < score.tracks.size(); ++t) {
        if (is_tune(t)) b.has_tune = true;
        else others.push_back(t);
    }
    if (!b.has_tune) return b;
    const Pcm tune = weighted(only(score, is_tune));
    const Pcm rest = weighted(only(score, [&](size_t t) { return !is_tune(t); }));
    const std::vector<double> tune_sum = running_energy(tune), rest_sum = running_energy(rest);
    const size_t frames = tune.frames();
    const double tune_rms = stretch_rms(tune_sum, 0, frames);
    std::vector<std::vector<double>> part_sums;
    for (size_t t : others) {
        const Pcm part = weighted(only(score, [&](size_t k) { return k == t; }));
        part_sums.push_back(running_energy(part));
        // A part with half the tune's RMS gets about -6.0 dB.
        b.parts.push_back({score.instruments[score.tracks[t].instrument].name,
                           dbfs(stretch_rms(part_sums.back(), 0, frames) / tune_rms)});
    }
    // Beat by beat, in the beats where a tune note is held for at least half the beat.
    std::vector<double> held(static_cast<size_t>(std::ceil(score.beats)), 0.0);
    for (const Track& track : score.tracks)
        if (score.instruments[track.instrument].tune)
            for (const Note& n : track.notes) {
                // The gate shortens the written length to what is held. A note at 1.25 with length
                // 1 and gate 0.8 ends at 2.05, adding 0.75 to beat 1 and 0.05 to beat 2.
                // Overlapping notes add up, so a beat's total can pass 1.
                const double end = n.start + n.length * score.instruments[track.instrument].gate;
                for (size_t k = static_cast<size_t>(n.start); k < held.size() && k < end; ++k)
                    held[k] += std::max(0.0, std::min(end, k + 1.0) - std::max(n.start, static_cast<double>(k)));
            }
    const double frames_per_beat = SAMPLE_RATE * 60.0 / score.tempo;
    const size_t beat = static_cast<size_t>(std::llround(frames_per_beat));
    size_t playing = 0, under = 0, under_rest = 0;
    for (size_t k = 0; k < held.size(); ++k) {
        if (held[k] < 0.5) continue;
        // Each position is rounded from the exact product, since adding up rounded beats would
        // drift: at 44100 Hz and 130 beats a minute a beat is about 20353.85 frames. The remainder
        // keeps a start rounded up to the end inside the loop.
        const size_t at = static_cast<size_t>(std::llround(k * frames_per_beat)) % frames;
        const double t = stretch_rms(tune_sum, at, beat);
        ++playing;
        if (stretch_rms(rest_sum, at, beat) > t) ++under_rest;
        for (const auto& sum : part_sums)
            if (stretch_rms(sum, at, beat) > t) {
                // Counted once per beat however many parts are louder, so the share cannot pass 1.
                ++under;
                break;
            }
    }
    if (playing > 0) {
        b.under_share = static_cast<double>(under) / playing;
        b.under_rest = static_cast<double>(under_rest) / playing;
    }
    std::sort(b.parts.begin(), b.parts.end(), [](const Part& x, const Part& y) { return x.db > y.db; });
    return b;
}

// Reduces the tune to sorted pairs of onset and pitch class, cuts a section from every bar, then
// counts for each how often it returns round the loop. A score shorter than one section gives
// times 0.
Repeat most_repeated_section(const Score& score) {
    Repeat best;
    // The small addition keeps a beat count that rounding left just under a whole bar from losing
    // that bar.
    const int bars = static_cast<int>(std::floor(score.beats / 4 + 1e-9));
    if (bars < SECTION_BARS) return best;
    // Onsets in 1/48 of a beat, which holds sixteenths, triplets and their dots.
    const int64_t ticks = std::llround(score.beats * 48);
    std::vector<std::pair<int64_t, int>> notes;
    for (const Track& track : score.tracks)
        if (score.instruments[track.instrument].tune)
            for (const Note& n : track.notes) notes.push_back({std::llround(n.start * 48) % ticks, n.key % 12});
    std::sort(notes.begin(), notes.end());
    // Octave doublings have become equal pairs, and sorting has put them side by side, as unique
    // needs.
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    const int64_t bar_ticks = 4 * 48, span = SECTION_BARS * bar_ticks;
    auto section = [&](int bar) {
        std::vector<std::pair<int64_t, int>> s;
        const int64_t from = bar * bar_ticks;
        for (const auto& [at, pc] : notes) {
            // In C++ the remainder of a negative number is negative, hence the second step. In a
            // 16-bar loop of 3072 ticks, a note at 0 seen from bar 12 (tick 2304) gives -2304,
            // then 768: four bars into the section.
            const int64_t rel = ((at - from) % ticks + ticks) % ticks;
            if (rel < span) s.push_back({rel, pc});
        }
        // Wrapping moves notes from the start of the loop behind those at its end, so order must
        // be restored before sections are compared.
        std::sort(s.begin(), s.end());
        return s;
    };
    std::vector<std::vector<std::pair<int64_t, int>>> sections;
    for (int bar = 0; bar < bars; ++bar) sections.push_back(section(bar));
    for (int bar = 0; bar < bars; ++bar) {
        // Sections without tune notes would all match one another and could win as a repeat of
        // silence.
        if (sections[bar].empty()) continue;
        // From this bar on round the loop, each match taken as soon as the last has ended.
        int times = 1;
        // The bound keeps the last match from running into the section's own start round the loop.
        // In 32 bars, matches at steps 8, 16 and 24 give times 4. A miss moves on by one bar, so
        // repeats need not lie on multiples of eight.
        for (int step = SECTION_BARS; step + SECTION_BARS <= bars;) {
            if (sections[(bar + step) % bars] == sections[bar]) {
                ++times;
                step += SECTION_BARS;
            } else {
                ++step;
            }
        }
        // Strictly more, so the earliest bar wins a tie. A tune that never repeats ends with times
        // 1.
        if (times > best.times) best = {bar, times};
    }
    return best;
}

// One pass finds both the tune note that starts last and the pitched track with the lowest mean
// key. It reads the first and last entries of a track's notes as its opening and close, so notes
// must be in order of start.
bool closes_home(const Score& score) {
    const Note* tune_last = nullptr;
    const Track* bass = nullptr;
    double lowest = 1e9;
    for (const Track& track : score.tracks) {
        const Instrument& ins = score.instruments[track.instrument];
        // Empty tracks have no front, back or mean, and a drum's key would upset the search for
        // the bass.
        if (track.notes.empty() || ins.wave == Wave::kick || ins.wave == Wave::snare || ins.wave == Wave::hat) continue;
        if (ins.tune && (!tune_last || track.notes.back().start > tune_last->start)) tune_last = &track.notes.back();
        double mean = 0;
        for (const Note& n : track.notes) mean += n.key;
        mean /= static_cast<double>(track.notes.size());
        if (mean < lowest) {
            lowest = mean;
            bass = &track;
        }
    }
    if (!tune_last || !bass) return false;
    // Octaves are ignored: keys 36 and 60 both give 0.
    const int home = bass->notes.front().key % 12;
    return tune_last->key % 12 == home && bass->notes.back().key % 12 == home;
}

Thin thin_stretch(const Pcm& pcm) {
    Thin thin;
    const size_t frames = pcm.frames();
    if (frames == 0) return thin;
    const std::vector<double> sum = running_energy(pcm);
    // THIN_DB of -3 puts the limit at about 0.708 of the piece's RMS.
    const double rms = stretch_rms(sum, 0, frames), limit = rms * std::pow(10.0, THIN_DB / 20);
    const size_t window = std::min(frames, static_cast<size_t>(QUIET_WINDOW_SECONDS * pcm.rate));
    const size_t step = std::max<size_t>(1, static_cast<size_t>(QUIET_WINDOW_STEP * pcm.rate));
    std::vector<size_t> starts;
    for (size_t start = 0; start < frames; start += step)
        if (stretch_rms(sum, start, window) < limit) starts.push_back(start);
    if (starts.empty()) return thin;
    // The stretch is the loop less the widest gap between thin windows, round the seam.
    size_t gap = starts.front() + frames - starts.back(), after = starts.front();
    // The gap across the seam is the starting candidate, so a thin stretch may wrap. In a 60 s
    // loop with thin windows at 1, 58 and 59 s, the seam gap is 2 s but 1 to 58 is 57 s; the
    // stretch begins at 58 and lasts 60 - 57 + 2 = 5 s, ending at 3 s.
    for (size_t i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] > gap) {
            gap = starts[i] - starts[i - 1];
            after = starts[i];
        }
    thin.from = static_cast<double>(after) / pcm.rate;
    // The window's length is added because gaps are measured between starts. When nearly every
    // window is thin this would exceed the loop, hence the cap.
    thin.seconds = std::min(static_cast<double>(frames), static_cast<double>(frames - gap + window)) / pcm.rate;
    return thin;
}

// Needs bar_seconds above 0 for the loop to come to an end. Only full phrases count: 17 bars give
// four levels, and the last bar is left out.
std::vector<double> phrase_levels(const Pcm& pcm, double bar_seconds) {
    std::vector<double> levels;
    const size_t frames = pcm.frames();
    if (frames == 0) return levels;
    const std::vector<double> sum = running_energy(pcm);
    const double rms = stretch_rms(sum, 0, frames);
    const double phrase = PHRASE_BARS * bar_seconds * pcm.rate;
    // One frame of slack keeps a final phrase whose exact end lies just past the rounded length of
    // the render.
    for (int k = 0; (k + 1) * phrase <= frames + 1; ++k) {
        // Both ends are rounded from the exact product, so each phrase starts where the one before
        // it stopped.
        const size_t from = static_cast<size_t>(std::llround(k * phrase));
        const size_t to = std::min(frames, static_cast<size_t>(std::llround((k + 1) * phrase)));
        levels.push_back(dbfs(stretch_rms(sum, from, to - from) / rms));
    }
    return levels;
}

// Fewer than two frames hold no step between neighbours, so they return all zeros.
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
        // Samples alternate left and right, so the index's parity is the channel.
        sum[i % 2] += s[i];
    }
    m.rms = std::sqrt(energy / s.size());
    std::vector<float> steps;
    steps.reserve(s.size());
    for (size_t c = 0; c < 2; ++c) {
        m.dc[c] = sum[c] / frames;
        // The wrap from last frame to first is kept out of steps, so a click there cannot raise
        // the figures it is compared with.
        m.seam_step = std::max(m.seam_step, static_cast<double>(std::fabs(s[c] - s[2 * (frames - 1) + c])));
        for (size_t i = 0; i + 1 < frames; ++i) {
            const float step = std::fabs(s[2 * (i + 1) + c] - s[2 * i + c]);
            steps.push_back(step);
            if (i + 1 < SEAM_NEIGHBOURHOOD || i + 1 + SEAM_NEIGHBOURHOOD >= frames)
                m.near_step = std::max(m.near_step, static_cast<double>(step));
        }
    }
    // For 200000 steps this is index 199799. nth_element puts the right value there without a full
    // sort but shuffles the rest, so it must follow the loop that fills steps.
    auto nth = steps.begin() + static_cast<std::ptrdiff_t>(STEP_PERCENTILE * (steps.size() - 1));
    std::nth_element(steps.begin(), nth, steps.end());
    m.step_p999 = *nth;
    m.quietest = quietest_stretch(pcm);
    // Held between one frame and the whole loop, the range stretch_rms can divide by and read.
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
