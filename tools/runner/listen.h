// Measures that stand in for an ear: loudness as the ear weights it (the K-weighting of
// broadcast loudness meters: a high shelf and a low cut, channels summed by energy) and
// the mean log-mel spectrum that says whether two sounds have the same colour.
#pragma once
#include <cstdint>
#include <vector>

namespace vorlank::runner {

constexpr int LISTEN_RATE = 22050;
constexpr int MEL_BANDS = 40;
// The ear sums a short sound's energy over about a fifth of a second: a 50 ms tick
// reads quieter than a 200 ms thud of the same level. Loudness of a sound is taken over
// its loudest stretch this long.
constexpr uint64_t EAR_WINDOW = LISTEN_RATE / 5;

// Interleaved stereo, 1.0 full scale, K-weighted per channel.
std::vector<double> k_weighted(const std::vector<int16_t>& stereo);
// Loudness in LUFS of K-weighted stereo over frames [first, first + count): the
// channels' mean squares summed. Frames past the end count as silence.
double loudness(const std::vector<double>& weighted, uint64_t first, uint64_t count);

// Where the loudest EAR_WINDOW of K-weighted stereo starts, in steps of 10 ms over its
// first count frames.
uint64_t loudest_window(const std::vector<double>& weighted, uint64_t count);

// The mean over 512-sample frames (hop 128) of the log power in 40 mel bands from 0 to
// 11025 Hz, in dB, each band held at most 80 dB under the loudest band of the sound.
std::vector<double> mean_log_mel(const std::vector<int16_t>& mono);
double correlation(const std::vector<double>& a, const std::vector<double>& b);

// The share of a mono sound's energy below a frequency (from its power spectrum).
double energy_share_below(const std::vector<int16_t>& mono, double hz);

}  // namespace vorlank::runner
