// The note format of the music sources: tempo, instruments, patterns and tracks,
// read into a flat list of timed notes per track. README.md in assets/music
// describes the text itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vorlank::music {

enum class Wave { pulse, triangle, saw, sine, fm, organ, kick, snare, hat };

struct Instrument {
    std::string name;
    Wave wave = Wave::pulse;
    double duty = 0.5;       // pulse: fraction of the period spent high
    double attack = 0.005;   // seconds
    double decay = 0.1;      // seconds to fall to sustain; drums: time constant of the fade
    double sustain = 0.7;    // level held while the note is down, 0..1
    double release = 0.05;   // seconds to fall to silence after the note ends
    double gate = 1.0;       // fraction of the written length the note is held
    double vib_rate = 0;     // Hz
    double vib_depth = 0;    // semitones
    double vib_delay = 0;    // seconds before the vibrato fades in
    double cutoff = 0;       // one-pole low-pass in Hz (0: open); hat and snare: high-pass
    double pitch = 150;      // kick: starting pitch in Hz
    double pitch_end = 45;   // kick: pitch it drops to
    double tone = 0.3;       // snare: share of the body tone beside the noise
    double ratio = 2;        // fm: modulator frequency over the note's
    double index = 1;        // fm: modulation depth in radians, what makes it bright
    double index_decay = 0;  // fm: time constant of the depth's fade in seconds; 0 holds it
    double detune = 0;       // cents of a second, detuned oscillator mixed in; 0 for none
    double gain = 0.3;
    double pan = 0;     // -1 left .. 1 right
    double echo = 0;    // send to the echo, 0..1
    bool tune = false;  // named by the "tune" directive: this voice carries the tune
};

struct Note {
    double start = 0;   // beats from the start of the piece
    double length = 0;  // beats
    int32_t key = -1;   // MIDI note number; -1 for a drum hit without pitch
    double velocity = 1;
};

struct Track {
    int32_t instrument = 0;  // index into Score::instruments
    int32_t line = 0;        // where the track starts in the source, for messages
    std::vector<Note> notes;
    double beats = 0;  // total written length
};

struct Score {
    std::string title;
    double tempo = 120;          // quarter notes per minute
    double echo_beats = 0.75;    // echo delay
    double echo_feedback = 0.3;  // share of each repeat fed back
    std::vector<Instrument> instruments;
    std::vector<Track> tracks;
    double beats = 0;  // length of the loop; every track has this length
};

// Parses a whole source text. On failure returns false and sets error to
// "<name>:<line>: <problem>".
bool parse_score(const std::string& text, const std::string& name, Score& score, std::string& error);

// Reads and parses a file; the file name is the name used in messages.
bool read_score(const std::string& path, Score& score, std::string& error);

}  // namespace vorlank::music
