// Measurements that stand in for listening: level, offset, length and the loop seam.
#pragma once
#include <string>

#include "synth.h"

namespace vorlank::music {

constexpr size_t SEAM_NEIGHBOURHOOD = 1024;  // frames each side of the seam compared with it

struct Levels {
    double seconds = 0;
    double peak = 0;         // largest |sample|, 1.0 is full scale
    double rms = 0;
    double dc[2] = {0, 0};   // mean of each channel
    double seam_step = 0;    // largest |first - last| over the channels: the step as the loop wraps
    double near_step = 0;    // largest step between neighbours within SEAM_NEIGHBOURHOOD of the seam
    double step_p999 = 0;    // 99.9th percentile of all steps between neighbours
};

Levels measure(const Pcm& pcm);

// One line: seconds, peak and rms in dBFS, offsets, the seam against its neighbourhood.
std::string describe(const Levels& levels);

}  // namespace vorlank::music
