// A click at the loop point shows as a step from the last sample to the first that
// is larger than the steps around it; these numbers make that visible.
#include "levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vorlank::music {

namespace {

constexpr double STEP_PERCENTILE = 0.999;

double dbfs(double v) { return v > 0 ? 20.0 * std::log10(v) : -999.0; }

}  // namespace

Levels measure(const Pcm& pcm) {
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
        m.seam_step = std::max(m.seam_step, static_cast<double>(std::fabs(s[c] - s[2 * (frames - 1) + c])));
        for (size_t i = 0; i + 1 < frames; ++i) {
            const float step = std::fabs(s[2 * (i + 1) + c] - s[2 * i + c]);
            steps.push_back(step);
            if (i + 1 < SEAM_NEIGHBOURHOOD || i + 1 + SEAM_NEIGHBOURHOOD >= frames)
                m.near_step = std::max(m.near_step, static_cast<double>(step));
        }
    }
    auto nth = steps.begin() + static_cast<std::ptrdiff_t>(STEP_PERCENTILE * (steps.size() - 1));
    std::nth_element(steps.begin(), nth, steps.end());
    m.step_p999 = *nth;
    return m;
}

std::string describe(const Levels& m) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%.2f s, peak %.1f dBFS, rms %.1f dBFS, dc %+.5f/%+.5f, seam step %.4f "
                  "(near the seam up to %.4f, 99.9%% of steps below %.4f)",
                  m.seconds, dbfs(m.peak), dbfs(m.rms), m.dc[0], m.dc[1], m.seam_step, m.near_step, m.step_p999);
    return line;
}

}  // namespace vorlank::music
