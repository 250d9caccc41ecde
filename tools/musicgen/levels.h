// Measurements that stand in for listening: level, offset, length, the loop seam,
// and where the music thins out.
#pragma once
#include <string>
#include <vector>

#include "synth.h"

namespace vorlank::music {

constexpr size_t SEAM_NEIGHBOURHOOD = 1024;  // frames each side of the seam compared with it
constexpr double QUIET_WINDOW_SECONDS = 2;   // the stretch over which a drop-out is heard
constexpr double QUIET_WINDOW_STEP = 0.05;   // seconds between the windows' starts
constexpr int32_t MELODY_LOW_KEY = 60;       // middle C: pitched voices from here up carry the tune
constexpr int SECTION_BARS = 8;              // the length of a section heard as one
constexpr int PHRASE_BARS = 4;               // the stretch whose levels show a section's weight
constexpr double THIN_DB = -3;               // a 2 s window this far under the piece is a thin one

struct Stretch {
    double rms = 0;  // lowest RMS of any QUIET_WINDOW_SECONDS, read round the seam
    double at = 0;   // seconds from the start where it begins
};

struct Levels {
    double seconds = 0;
    double peak = 0;  // largest |sample|, 1.0 is full scale
    double rms = 0;
    double dc[2] = {0, 0};  // mean of each channel
    double seam_step = 0;   // largest |first - last| over the channels: the step as the loop wraps
    double near_step = 0;   // largest step between neighbours within SEAM_NEIGHBOURHOOD of the seam
    double step_p999 = 0;   // 99.9th percentile of all steps between neighbours
    Stretch quietest;       // the thinnest QUIET_WINDOW_SECONDS of the whole mix
    double opening = 0;     // RMS of the opening: what the player hears first, and at every wrap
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

// The tune against the accompaniment, weighed as the ear hears loudness (K-weighting:
// a lift above 1.7 kHz and nothing below 38 Hz, so a kick's thump does not count for
// more than it sounds). The tune is every voice the score names with "tune".
struct Part {
    std::string name;  // the track's instrument
    double db = 0;     // its loudness over the loop against the tune's; under 0 is quieter
};
struct Balance {
    bool has_tune = false;
    std::vector<Part> parts;  // every other track, drums too, loudest first
    double under_share = 0;   // share of the beats the tune plays in which one part is louder
    double under_rest = 0;    // share of them in which the whole accompaniment is louder
};
Balance tune_balance(const Score& score);

// The tune voices rendered alone at the scale level() gave the whole piece.
Stretch quietest_tune(const Score& score, double scale);

// The tune's most repeated section: the SECTION_BARS from some bar whose notes come back
// unchanged most often in one loop (pitch classes and onsets, so a doubling at the
// octave is no change), counted without overlaps and read round the seam.
struct Repeat {
    int bar = 0;    // the first bar of the section, from 0
    int times = 0;  // how often the loop plays it
};
Repeat most_repeated_section(const Score& score);

// True when the loop closes on a full cadence home: the tune's last note and the bass's
// (the pitched track lowest on average) are both the pitch class the bass opens on.
// Such a loop ends every time round instead of leading back into its start.
bool closes_home(const Score& score);

// Where the 2 s windows more than THIN_DB under the piece's rms lie: the shortest
// stretch of the loop, read round the seam, that holds all of them. None: seconds 0.
struct Thin {
    double from = 0;     // seconds from the start
    double seconds = 0;  // its length
};
Thin thin_stretch(const Pcm& pcm);

// RMS of each PHRASE_BARS in turn from the start, in dB against the piece's rms.
std::vector<double> phrase_levels(const Pcm& pcm, double bar_seconds);

// One line: seconds, peak and rms in dBFS, offsets, the seam against its neighbourhood,
// the opening and the quietest stretch.
std::string describe(const Levels& levels);

}  // namespace vorlank::music
