// Measurements that stand in for listening: level, offset, length, the loop seam,
// and where the music thins out.
#pragma once
#include <string>

#include "synth.h"

namespace vorlank::music {

constexpr size_t SEAM_NEIGHBOURHOOD = 1024;  // frames each side of the seam compared with it
constexpr double QUIET_WINDOW_SECONDS = 2;   // the stretch over which a drop-out is heard
constexpr double QUIET_WINDOW_STEP = 0.05;   // seconds between the windows' starts
constexpr int32_t MELODY_LOW_KEY = 60;       // middle C: pitched voices from here up carry the tune

struct Stretch {
    double rms = 0;  // lowest RMS of any QUIET_WINDOW_SECONDS, read round the seam
    double at = 0;   // seconds from the start where it begins
};

struct Levels {
    double seconds = 0;
    double peak = 0;         // largest |sample|, 1.0 is full scale
    double rms = 0;
    double dc[2] = {0, 0};   // mean of each channel
    double seam_step = 0;    // largest |first - last| over the channels: the step as the loop wraps
    double near_step = 0;    // largest step between neighbours within SEAM_NEIGHBOURHOOD of the seam
    double step_p999 = 0;    // 99.9th percentile of all steps between neighbours
    Stretch quietest;        // the thinnest QUIET_WINDOW_SECONDS of the whole mix
    double opening = 0;      // RMS of the opening: what the player hears first, and at every wrap
};

// opening_seconds is the length of the opening measured, one bar when the tempo is known.
Levels measure(const Pcm& pcm, double opening_seconds = QUIET_WINDOW_SECONDS);

// One bar (four beats) of the score, in seconds.
double bar_seconds(const Score& score);

// The voices that carry the tune: every pitched note at or above MELODY_LOW_KEY, without
// the drums and the bass.
Score melody_voices(const Score& score);

Stretch quietest_stretch(const Pcm& pcm);

// The melody voices rendered alone at the scale level() gave the whole piece, so their
// quietest stretch compares with the piece's RMS: bars of drums and bass alone, or of
// silence, show as a stretch far below it.
Stretch quietest_melody(const Score& score, double scale);

// One line: seconds, peak and rms in dBFS, offsets, the seam against its neighbourhood,
// the opening and the quietest stretch.
std::string describe(const Levels& levels);

}  // namespace vorlank::music
