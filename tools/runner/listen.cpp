// K-weighting as two biquads made for this rate by the bilinear transform; spectra by
// a plain radix-2 FFT over Hann-windowed frames.
#include "listen.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace vorlank::runner {

namespace {

// Turns 16-bit samples into figures for level and tone colour. For level, k_weighted filters the
// stereo once, then loudest_window slides over the result calling loudness, and the caller can
// measure the window it found. For colour, power_frames cuts mono into overlapping spectra, which
// mean_log_mel folds into bands and energy_share_below splits at a frequency; correlation compares
// two such band lists. No state outlives a call.
constexpr double FULL_SCALE = 32768.0;
constexpr double LOUDNESS_OFFSET = -0.691;  // the meters' offset, so a 1 kHz sine at 0 dBFS reads 0 LUFS
constexpr double SHELF_GAIN_DB = 4.0, SHELF_HZ = 1500.0, SHELF_Q = 0.7071067811865476;
constexpr double LOW_CUT_HZ = 38.0, LOW_CUT_Q = 0.5;
// fft needs a power of two here. At 22050 Hz a frame lasts about 23 ms, and each starts a quarter
// of a frame after the last.
constexpr size_t FFT_SIZE = 512, FFT_HOP = 128;
constexpr double MEL_FLOOR_DB = 80.0;

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    // Transposed direct form II: z1 takes the old z2, so it must be updated before z2 is
    // overwritten.
    double step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Dividing by a0 makes the leading feedback coefficient 1, which step takes for granted; z1 and z2
// start at zero.
Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return Biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

Biquad high_shelf() {
    // The square root of the shelf's amplitude gain, hence 40 and not 20: 4 dB gives 1.259, and
    // its square, 1.585, is the gain at high frequencies.
    const double a = std::pow(10.0, SHELF_GAIN_DB / 40.0);
    const double w = 2 * std::numbers::pi * SHELF_HZ / LISTEN_RATE, c = std::cos(w);
    const double alpha = std::sin(w) / (2 * SHELF_Q), root = 2 * std::sqrt(a) * alpha;
    return normalised(a * ((a + 1) + (a - 1) * c + root), -2 * a * ((a - 1) + (a + 1) * c),
                      a * ((a + 1) + (a - 1) * c - root), (a + 1) - (a - 1) * c + root, 2 * ((a - 1) - (a + 1) * c),
                      (a + 1) - (a - 1) * c - root);
}

Biquad low_cut() {
    const double w = 2 * std::numbers::pi * LOW_CUT_HZ / LISTEN_RATE, c = std::cos(w);
    const double alpha = std::sin(w) / (2 * LOW_CUT_Q);
    // The numerator coefficients sum to zero, so a constant offset in the samples dies away.
    return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void fft(std::vector<std::complex<double>>& x) {
    const size_t n = x.size();
    // Puts the input in bit-reversed order, with j counting as i does but carrying from the top
    // bit down. For n = 8, i = 1 pairs with j = 4 and i = 3 with j = 6; i < j keeps a pair from
    // being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= turn) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}

// Power spectra of the Hann-windowed frames, bins 0 to FFT_SIZE / 2. A sound shorter
// than a frame is one frame, padded with silence.
std::vector<std::vector<double>> power_frames(const std::vector<int16_t>& mono) {
    std::vector<std::vector<double>> frames;
    std::vector<std::complex<double>> x(FFT_SIZE);
    // The start == 0 test lets a short or empty sound through once. After that only whole frames
    // count: 600 samples give one frame, 640 give two.
    for (size_t start = 0; start == 0 || start + FFT_SIZE <= mono.size(); start += FFT_HOP) {
        for (size_t i = 0; i < FFT_SIZE; ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / FFT_SIZE);
            const double s = start + i < mono.size() ? mono[start + i] / FULL_SCALE : 0.0;
            x[i] = s * hann;
        }
        fft(x);
        std::vector<double> power(FFT_SIZE / 2 + 1);
        for (size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
        frames.push_back(std::move(power));
    }
    return frames;
}

// Used as a ratio to the top of the scale, so the factor 2595 cancels out.
double mel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }

}  // namespace

std::vector<double> k_weighted(const std::vector<int16_t>& stereo) {
    std::vector<double> out(stereo.size());
    for (int side = 0; side < 2; ++side) {
        // Fresh filters for each side, or the left channel's tail would ring into the right.
        Biquad shelf = high_shelf(), cut = low_cut();
        for (size_t i = side; i < stereo.size(); i += 2) out[i] = cut.step(shelf.step(stereo[i] / FULL_SCALE));
    }
    return out;
}

double loudness(const std::vector<double>& weighted, uint64_t first, uint64_t count) {
    double energy = 0;
    const uint64_t end = std::min<uint64_t>(first + count, weighted.size() / 2);
    for (uint64_t i = first; i < end; ++i)
        energy += weighted[2 * i] * weighted[2 * i] + weighted[2 * i + 1] * weighted[2 * i + 1];
    // Divides by the count asked for, not the frames found, which is what makes the missing ones
    // silence. The 1e-20 under the logarithm keeps silence finite, at about -200.7.
    const double mean = count > 0 ? energy / static_cast<double>(count) : 0.0;
    return LOUDNESS_OFFSET + 10.0 * std::log10(std::max(mean, 1e-20));
}

uint64_t loudest_window(const std::vector<double>& weighted, uint64_t count) {
    constexpr uint64_t STEP = LISTEN_RATE / 100;
    uint64_t best = 0;
    double best_loudness = -1e9;
    // The window at 0 is measured even when count is shorter than EAR_WINDOW. On a tie the
    // earliest window stays.
    for (uint64_t at = 0; at == 0 || at + EAR_WINDOW <= count; at += STEP) {
        const double l = loudness(weighted, at, EAR_WINDOW);
        if (l > best_loudness) {
            best_loudness = l;
            best = at;
        }
    }
    return best;
}

std::vector<double> mean_log_mel(const std::vector<int16_t>& mono) {
    const auto frames = power_frames(mono);
    const double top = mel(LISTEN_RATE / 2.0);
    std::vector<std::vector<double>> bands(frames.size(), std::vector<double>(MEL_BANDS, 0.0));
    for (size_t k = 0; k < FFT_SIZE / 2 + 1; ++k) {
        const double m = mel(static_cast<double>(k) * LISTEN_RATE / FFT_SIZE) / top * (MEL_BANDS + 1);
        // Triangular bands with centres at 1 .. MEL_BANDS on the scale 0 .. MEL_BANDS + 1.
        for (int b = 0; b < MEL_BANDS; ++b) {
            // A bin is shared by its two nearest bands: m = 1.25 gives 0.75 to band 0 and 0.25 to
            // band 1. The bins at 0 Hz and 11025 Hz get no weight.
            const double weight = 1.0 - std::abs(m - (b + 1));
            if (weight <= 0) continue;
            for (size_t f = 0; f < frames.size(); ++f) bands[f][b] += weight * frames[f][k];
        }
    }
    // Above zero, so that a silent sound still has a floor whose logarithm exists.
    double loudest = 1e-30;
    for (const auto& frame : bands)
        for (double e : frame) loudest = std::max(loudest, e);
    const double floor = loudest * std::pow(10.0, -MEL_FLOOR_DB / 10.0);
    std::vector<double> mean(MEL_BANDS, 0.0);
    // Averages decibels rather than energies, so one loud frame does not outweigh the rest.
    for (const auto& frame : bands)
        for (int b = 0; b < MEL_BANDS; ++b) mean[b] += 10.0 * std::log10(std::max(frame[b], floor)) / frames.size();
    return mean;
}

// Pearson correlation over the common length. Means are removed, so a constant offset in dB does
// not matter: {1, 2, 3} and {11, 12, 13} give 1. Empty or constant input gives 0.
double correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i] / n;
        mb += b[i] / n;
    }
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double energy_share_below(const std::vector<int16_t>& mono, double hz) {
    double below = 0, all = 0;
    for (const auto& power : power_frames(mono)) {
        for (size_t k = 0; k < power.size(); ++k) {
            all += power[k];
            // Bins lie about 43 Hz apart and one exactly at hz is left out: for 100 Hz, bins 0 to
            // 2 count.
            if (static_cast<double>(k) * LISTEN_RATE / FFT_SIZE < hz) below += power[k];
        }
    }
    return all > 0 ? below / all : 0.0;
}

}  // namespace vorlank::runner
