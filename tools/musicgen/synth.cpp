// The instruments: band-limited pulse and saw, triangle and sine voices, a two-operator
// FM voice for bells and mallets and a drawbar organ, each with an ADSR envelope,
// vibrato, an optional detuned twin and a one-pole low-pass; a kick from a falling sine
// and a snare and hat from seeded, filtered noise. Then the fold, the echo and the levels.
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorlank::music {

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 2 * PI;
constexpr double MIN_ATTACK = 0.002;     // seconds: even a hard attack ramps, or it clicks
constexpr double VIB_FADE = 0.25;        // seconds the vibrato takes to reach its depth
constexpr double DRUM_TAIL = 5;          // drum length in decay time constants
constexpr double DRUM_FADE_SHARE = 0.2;  // last share of a drum faded linearly to zero
constexpr double KICK_SWEEP = 0.035;     // seconds for the kick's pitch drop
constexpr double SNARE_BODY_HZ = 185;
constexpr double SNARE_LOWPASS_HZ = 7000;
constexpr double HAT_HIGHPASS_HZ = 6500;
constexpr double ECHO_DAMP_HZ = 3500;  // each repeat comes back a little darker
constexpr double ECHO_SETTLE = 1e-6;   // warm-up passes run until repeats fall below this
constexpr int MAX_ECHO_PASSES = 64;
constexpr double NYQUIST_SHARE = 0.45;  // organ harmonics above this share of the rate are left out

// The organ's drawbars: harmonic number and level, a round church-and-hall registration.
struct Drawbar {
    int harmonic;
    double level;
};
constexpr Drawbar ORGAN_DRAWBARS[] = {{1, 1.0}, {2, 0.7}, {3, 0.45}, {4, 0.35}, {6, 0.2}, {8, 0.15}};
constexpr double ORGAN_NORM = 1.0 / 2.85;  // the levels' sum, so a held note peaks near 1

// A sine of a phase in turns, from a table: the voices call it millions of times a piece,
// and linear steps between 4096 points stray less than 1e-6 from the true curve.
class SineTable {
public:
    static constexpr int SIZE = 4096;
    SineTable() {
        for (int i = 0; i <= SIZE; ++i) table_[i] = std::sin(TWO_PI * i / SIZE);
    }
    double operator()(double turns) const {
        const double at = (turns - std::floor(turns)) * SIZE;
        const int i = std::min(static_cast<int>(at), SIZE - 1);
        return table_[i] + (at - i) * (table_[i + 1] - table_[i]);
    }

private:
    std::array<double, SIZE + 1> table_{};
};

const SineTable sine_of_turns;

double key_hz(int32_t key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

double one_pole(double hz, int32_t rate) { return 1.0 - std::exp(-TWO_PI * hz / rate); }

// Smooths the jump of a naive wave at phase 0 (PolyBLEP), so high notes do not alias.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double oscillator(Wave wave, double phase, double dt, double duty) {
    switch (wave) {
        case Wave::pulse: {
            double v = phase < duty ? 1.0 : -1.0;
            v += blep(phase, dt);
            const double fall = phase + 1.0 - duty;  // the phase measured from the falling edge
            v -= blep(fall >= 1.0 ? fall - 1.0 : fall, dt);
            return v - (2.0 * duty - 1.0);  // a narrow pulse is off-centre; take its mean out
        }
        case Wave::saw: return 2.0 * phase - 1.0 - blep(phase, dt);
        case Wave::triangle: {
            const double shifted = phase + 0.75;
            return 1.0 - 4.0 * std::fabs((shifted >= 1.0 ? shifted - 1.0 : shifted) - 0.5);
        }
        case Wave::organ: {
            double v = 0;
            for (const Drawbar& bar : ORGAN_DRAWBARS)
                if (bar.harmonic * dt < NYQUIST_SHARE) v += bar.level * sine_of_turns(bar.harmonic * phase);
            return v * ORGAN_NORM;
        }
        default: return sine_of_turns(phase);
    }
}

// One oscillator of a pitched voice; an FM voice also carries its modulator's phase
// and depth, which dies away like a struck bar's overtones.
struct Oscillator {
    double phase = 0, mod_phase = 0;
    double index = 0, index_fade = 1;  // depth now, and its factor per sample

    Oscillator(const Instrument& ins, int32_t rate) : index(ins.index) {
        if (ins.index_decay > 0) index_fade = std::exp(-1.0 / (ins.index_decay * rate));
    }

    double next(const Instrument& ins, double hz, int32_t rate) {
        const double dt = hz / rate;
        double v;
        if (ins.wave == Wave::fm) {
            v = sine_of_turns(phase + index / TWO_PI * sine_of_turns(mod_phase));
            index *= index_fade;
            mod_phase += ins.ratio * dt;
            mod_phase -= std::floor(mod_phase);
        } else {
            v = oscillator(ins.wave, phase, dt, ins.duty);
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

// Attack, decay to sustain, hold, then a release from wherever the note was let go.
double envelope(const Instrument& ins, double t, double hold) {
    const double attack = std::max(ins.attack, MIN_ATTACK);
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        if (u < attack + ins.decay) return 1.0 - (1.0 - ins.sustain) * (u - attack) / ins.decay;
        return ins.sustain;
    };
    if (t < hold) return held(t);
    return std::max(0.0, held(hold) * (1.0 - (t - hold) / ins.release));
}

uint32_t next_noise(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double noise(uint32_t& state) { return static_cast<double>(next_noise(state)) / 2147483648.0 - 1.0; }

struct Buffers {
    std::vector<float> dry, send;  // interleaved; long enough for every tail
};

double note_seconds(const Instrument& ins, const Note& n, double seconds_per_beat) {
    if (ins.wave == Wave::kick || ins.wave == Wave::snare || ins.wave == Wave::hat)
        return std::max(ins.attack, MIN_ATTACK) + DRUM_TAIL * ins.decay;
    return n.length * seconds_per_beat * ins.gate + ins.release;
}

// Every hit of one drum track is the same noise, as a drum machine's would be; that
// keeps the loop identical however many times it is rendered in a row. The fades are
// kept as running products, since a hat on every sixteenth makes this the busiest voice.
struct Drum {
    double attack, total, fade_from;           // seconds
    double decay_step, sweep_step, body_step;  // per-sample factors of the three fades
    double decay = 1, sweep = 1, body = 1;     // where those fades are now
    double filter_share;                       // the one-pole's coefficient
    double phase = 0, filter = 0;
    uint32_t seed;

    Drum(const Instrument& ins, double seconds, uint32_t noise_seed, int32_t rate)
        : attack(std::max(ins.attack, MIN_ATTACK)),
          total(seconds),
          fade_from((1.0 - DRUM_FADE_SHARE) * seconds),
          decay_step(std::exp(-1.0 / (ins.decay * rate))),
          sweep_step(std::exp(-1.0 / (KICK_SWEEP * rate))),
          body_step(std::exp(-1.0 / (0.5 * ins.decay * rate))),
          seed(noise_seed) {
        const double hz = ins.cutoff > 0 ? ins.cutoff : ins.wave == Wave::snare ? SNARE_LOWPASS_HZ : HAT_HIGHPASS_HZ;
        filter_share = one_pole(hz, rate);
    }

    double next(const Instrument& ins, double t, int32_t rate) {
        double env = std::min(1.0, t / attack) * decay;
        if (t > fade_from) env *= (total - t) / (DRUM_FADE_SHARE * total);
        decay *= decay_step;
        double v = 0;
        if (ins.wave == Wave::kick) {
            const double hz = ins.pitch_end + (ins.pitch - ins.pitch_end) * sweep;
            sweep *= sweep_step;
            v = sine_of_turns(phase);
            phase += hz / rate;
        } else if (ins.wave == Wave::snare) {
            filter += filter_share * (noise(seed) - filter);
            const double tone = sine_of_turns(SNARE_BODY_HZ * t) * body;
            body *= body_step;
            v = (1.0 - ins.tone) * filter + ins.tone * tone;
        } else {
            const double x = noise(seed);
            filter += filter_share * (x - filter);
            v = x - filter;  // what the low-pass leaves out: the hiss
        }
        return v * env;
    }
};

void render_note(const Instrument& ins, const Note& n, double seconds_per_beat, uint32_t seed, int32_t rate,
                 size_t first, Buffers& out) {
    const double seconds = note_seconds(ins, n, seconds_per_beat);
    const size_t count = static_cast<size_t>(std::ceil(seconds * rate));
    const double hold = n.length * seconds_per_beat * ins.gate;
    const double pan_angle = (ins.pan + 1.0) * PI / 4;
    const double left = std::cos(pan_angle) * std::sqrt(2.0) * ins.gain * n.velocity;
    const double right = std::sin(pan_angle) * std::sqrt(2.0) * ins.gain * n.velocity;
    const bool drum = ins.wave == Wave::kick || ins.wave == Wave::snare || ins.wave == Wave::hat;
    const double base_hz = drum ? 0 : key_hz(n.key);
    const double lowpass = ins.cutoff > 0 ? one_pole(ins.cutoff, rate) : 1.0;
    const double twin_ratio = std::pow(2.0, ins.detune / 1200.0);
    Oscillator voice(ins, rate), twin(ins, rate);
    twin.phase = 0.25;  // a quarter apart, so the two do not start their beating at its loudest
    Drum hit(ins, seconds, seed, rate);
    double filter = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v;
        if (drum) {
            v = hit.next(ins, t, rate);
        } else {
            double hz = base_hz;
            if (ins.vib_depth > 0 && t > ins.vib_delay) {
                const double u = t - ins.vib_delay;
                const double depth = ins.vib_depth * std::min(1.0, u / VIB_FADE);
                hz *= std::exp2(depth * sine_of_turns(ins.vib_rate * u) / 12.0);
            }
            double wave = voice.next(ins, hz, rate);
            if (ins.detune != 0) wave = 0.5 * (wave + twin.next(ins, hz * twin_ratio, rate));
            filter += lowpass * (wave - filter);
            v = filter * envelope(ins, t, hold);
        }
        const size_t k = 2 * (first + i);
        out.dry[k] += static_cast<float>(v * left);
        out.dry[k + 1] += static_cast<float>(v * right);
        if (ins.echo > 0) {
            out.send[k] += static_cast<float>(v * left * ins.echo);
            out.send[k + 1] += static_cast<float>(v * right * ins.echo);
        }
    }
}

// Adds everything past the loop's end onto its start, where it rings when the loop repeats.
std::vector<float> fold(const std::vector<float>& long_buffer, size_t frames) {
    std::vector<float> loop(2 * frames, 0.0f);
    for (size_t from = 0; from < long_buffer.size(); from += loop.size()) {
        const size_t count = std::min(loop.size(), long_buffer.size() - from);
        for (size_t i = 0; i < count; ++i) loop[i] += long_buffer[from + i];
    }
    return loop;
}

// A ping-pong echo run around the loop: warm-up passes fill the delay lines with what
// the end of the previous pass would have left there, then the last pass is mixed in.
void add_echo(const Score& score, const std::vector<float>& send, std::vector<float>& mix, int32_t rate) {
    const size_t frames = mix.size() / 2;
    const double frames_per_beat = rate * 60.0 / score.tempo;
    const size_t delay = std::max<size_t>(1, static_cast<size_t>(std::llround(score.echo_beats * frames_per_beat)));
    const double fb = score.echo_feedback;
    int warm = 1;
    if (fb > 0)
        warm = std::clamp(static_cast<int>(std::ceil(std::log(ECHO_SETTLE) / std::log(fb) * delay / frames)), 1,
                          MAX_ECHO_PASSES);
    std::vector<double> line_left(delay, 0.0), line_right(delay, 0.0);
    const double damp = one_pole(ECHO_DAMP_HZ, rate);
    double damp_left = 0, damp_right = 0;
    size_t at = 0;
    for (int pass = 0; pass <= warm; ++pass) {
        for (size_t i = 0; i < frames; ++i) {
            const double out_left = line_left[at], out_right = line_right[at];
            damp_left += damp * (out_left - damp_left);
            damp_right += damp * (out_right - damp_right);
            // The left line takes the new sound and the right's repeats; the right takes the left's.
            line_left[at] = 0.5 * (send[2 * i] + send[2 * i + 1]) + fb * damp_right;
            line_right[at] = fb * damp_left;
            if (pass == warm) {
                mix[2 * i] += static_cast<float>(out_left);
                mix[2 * i + 1] += static_cast<float>(out_right);
            }
            at = at + 1 == delay ? 0 : at + 1;
        }
    }
}

}  // namespace

size_t loop_frames(const Score& score, int32_t rate) {
    return static_cast<size_t>(std::llround(score.beats * rate * 60.0 / score.tempo));
}

Pcm render_loop(const Score& score, int32_t rate) {
    Pcm pcm;
    pcm.rate = rate;
    const size_t frames = loop_frames(score, rate);
    if (frames == 0) return pcm;
    const double seconds_per_beat = 60.0 / score.tempo;
    const double frames_per_beat = rate * seconds_per_beat;
    size_t needed = frames;
    for (const Track& track : score.tracks)
        for (const Note& n : track.notes) {
            const Instrument& ins = score.instruments[track.instrument];
            const size_t end = static_cast<size_t>(std::llround(n.start * frames_per_beat)) +
                               static_cast<size_t>(std::ceil(note_seconds(ins, n, seconds_per_beat) * rate));
            needed = std::max(needed, end);
        }
    Buffers buffers;
    buffers.dry.assign(2 * needed, 0.0f);
    buffers.send.assign(2 * needed, 0.0f);
    for (size_t t = 0; t < score.tracks.size(); ++t) {
        const Track& track = score.tracks[t];
        const uint32_t seed = 0x9E3779B9u ^ static_cast<uint32_t>(t * 7919 + 1);
        for (const Note& n : track.notes)
            render_note(score.instruments[track.instrument], n, seconds_per_beat, seed, rate,
                        static_cast<size_t>(std::llround(n.start * frames_per_beat)), buffers);
    }
    pcm.samples = fold(buffers.dry, frames);
    add_echo(score, fold(buffers.send, frames), pcm.samples, rate);
    return pcm;
}

void remove_dc(Pcm& pcm) {
    const size_t frames = pcm.frames();
    if (frames == 0) return;
    for (size_t c = 0; c < 2; ++c) {
        double sum = 0;
        for (size_t i = 0; i < frames; ++i) sum += pcm.samples[2 * i + c];
        const float mean = static_cast<float>(sum / frames);
        for (size_t i = 0; i < frames; ++i) pcm.samples[2 * i + c] -= mean;
    }
}

double level(Pcm& pcm) {
    double peak = 0, energy = 0;
    for (float s : pcm.samples) {
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
        energy += static_cast<double>(s) * s;
    }
    if (peak == 0) return 1;
    const double rms = std::sqrt(energy / pcm.samples.size());
    const double scale = std::min(TARGET_RMS / rms, PEAK_LIMIT / peak);
    for (float& s : pcm.samples) s = static_cast<float>(s * scale);
    return scale;
}

Pcm render_piece(const Score& score, int32_t rate) {
    Pcm pcm = render_loop(score, rate);
    remove_dc(pcm);
    level(pcm);
    return pcm;
}

}  // namespace vorlank::music
