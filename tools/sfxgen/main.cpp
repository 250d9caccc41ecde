// vorlank-sfxgen: synthesises the sound effects data/<n>.wav from assets/sound/sounds.txt.
//   vorlank-sfxgen <sounds.txt> <output directory>
// Each sound is a sum of layers: an oscillator or noise with an exponential pitch
// slide, an attack/release envelope (so no sound starts or stops with a click), an
// optional decay, vibrato and one-pole filters. Sounds are normalised to one peak
// level. Noise comes from a seeded generator, so every build writes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLE_RATE = 22050;
// Normalised peak, -6 dBFS: two copies started together and panned to one side, with the
// music's loudest peak under them, still stay below full scale.
constexpr double PEAK = 0.5;
constexpr double TWO_PI = 6.283185307179586;
constexpr int MAX_SOUND = 255;
// Bounds the end of each layer, which keeps a sound's buffer to at most 220500 samples.
constexpr double MAX_SECONDS = 10.0;
constexpr int MAX_DRIVE = 10;

// Times are in seconds and frequencies in Hz. An f1 or lp1 that is not positive means no slide, so
// the value stays at f0 or lp0; zero in decay, vib_rate, lp0 or hp switches that stage off.
struct Layer {
    std::string wave = "sine";
    double start = 0, dur = 0.1, f0 = 440, f1 = -1, gain = 1, attack = 0.005, release = 0.03;
    double decay = 0, duty = 0.5, vib_rate = 0, vib_depth = 0;
    double lp0 = 0, lp1 = -1, hp = 0;
    uint32_t seed = 1;
};

struct Sound {
    int number = -1;
    std::string name;
    double level = 1.0;  // trim of the normalised peak, for sounds that read loud
    double drive = 0;    // soft saturation of the sum before it is normalised: a denser, louder sound
    std::vector<Layer> layers;
};

// Returns false so that a caller can report a problem and give up in one return statement.
bool fail(const std::string& where, const std::string& problem) {
    std::fprintf(stderr, "sfxgen: %s: %s\n", where.c_str(), problem.c_str());
    return false;
}

bool set_field(Layer& l, const std::string& key, const std::string& value, const std::string& where) {
    if (key == "wave") {
        if (value != "sine" && value != "square" && value != "triangle" && value != "saw" && value != "noise")
            return fail(where, "unknown wave '" + value + "'");
        l.wave = value;
        return true;
    }
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    // The end pointer must reach the terminator, which refuses "0.5s". An empty value would pass
    // that test, so it is checked separately.
    if (value.empty() || *end != '\0') return fail(where, "'" + key + "' needs a number, not '" + value + "'");
    // Maps each key to the member of this layer it sets; a new numeric field needs an entry here.
    // The seed is handled apart because it is not a double.
    std::map<std::string, double*> numbers = {{"start", &l.start},
                                              {"dur", &l.dur},
                                              {"f0", &l.f0},
                                              {"f1", &l.f1},
                                              {"gain", &l.gain},
                                              {"attack", &l.attack},
                                              {"release", &l.release},
                                              {"decay", &l.decay},
                                              {"duty", &l.duty},
                                              {"vib_rate", &l.vib_rate},
                                              {"vib_depth", &l.vib_depth},
                                              {"lp0", &l.lp0},
                                              {"lp1", &l.lp1},
                                              {"hp", &l.hp}};
    if (key == "seed") {
        l.seed = static_cast<uint32_t>(v);
        return true;
    }
    auto it = numbers.find(key);
    if (it == numbers.end()) return fail(where, "unknown field '" + key + "'");
    *it->second = v;
    return true;
}

// Runs once the whole line is read, because its limits compare fields that may come in any order.
bool check_layer(const Layer& l, const std::string& where) {
    if (l.dur <= 0 || l.start < 0 || l.start + l.dur > MAX_SECONDS) return fail(where, "start/dur out of range");
    // The tolerance absorbs rounding: an attack of 0.1 and a release of 0.2 add up to slightly
    // more than 0.3 in doubles, yet must fit a layer of 0.3 seconds.
    if (l.attack < 0 || l.release < 0 || l.attack + l.release > l.dur + 1e-9)
        return fail(where, "attack + release longer than the layer");
    // Noise is exempt because an f0 of 0 is its way to ask for white noise.
    if (l.wave != "noise" && (l.f0 <= 0 || l.f0 >= SAMPLE_RATE / 2)) return fail(where, "f0 out of range");
    return true;
}

// A layer line belongs to the latest sound line above it, so the order of lines matters. On
// failure the list may be partly filled, and main then stops without using it.
bool read_sounds(const std::string& path, std::vector<Sound>& sounds) {
    std::ifstream in(path);
    if (!in) return fail(path, "cannot open");
    std::string line;
    int line_number = 0;
    while (std::getline(in, line)) {
        ++line_number;
        const std::string where = path + ":" + std::to_string(line_number);
        // Cuts the line at a '#'; without one, find gives npos and the whole line is kept. Blank
        // and comment-only lines then yield no keyword and are skipped.
        std::istringstream words(line.substr(0, line.find('#')));
        std::string keyword;
        if (!(words >> keyword)) continue;
        if (keyword == "sound") {
            Sound s;
            if (!(words >> s.number >> s.name) || s.number < 0 || s.number > MAX_SOUND)
                return fail(where, "expected: sound <number 0..255> <name> [level] [drive=D]");
            std::string word;
            while (words >> word) {
                char* end = nullptr;
                if (word.rfind("drive=", 0) == 0) {
                    s.drive = std::strtod(word.c_str() + 6, &end);
                    // The length test catches a bare "drive=", which strtod would otherwise let
                    // through as 0.
                    if (word.size() == 6 || *end != '\0' || s.drive < 0 || s.drive > MAX_DRIVE)
                        return fail(where, "drive must be a number from 0 to " + std::to_string(MAX_DRIVE));
                } else {
                    s.level = std::strtod(word.c_str(), &end);
                    if (*end != '\0' || s.level <= 0 || s.level > 1) return fail(where, "level must be in (0, 1]");
                }
            }
            // The number becomes the file name, so a second sound with the same number would
            // overwrite the first one's file.
            for (const Sound& other : sounds)
                if (other.number == s.number) return fail(where, "sound " + std::to_string(s.number) + " twice");
            sounds.push_back(s);
        } else if (keyword == "layer") {
            if (sounds.empty()) return fail(where, "layer before the first sound");
            Layer l;
            std::string pair;
            while (words >> pair) {
                size_t eq = pair.find('=');
                if (eq == std::string::npos) return fail(where, "expected key=value, got '" + pair + "'");
                if (!set_field(l, pair.substr(0, eq), pair.substr(eq + 1), where)) return false;
            }
            if (!check_layer(l, where)) return false;
            sounds.back().layers.push_back(l);
        } else {
            return fail(where, "unknown keyword '" + keyword + "'");
        }
    }
    // This has to wait for the end of the file, since a sound's layers come after its own line.
    for (const Sound& s : sounds)
        if (s.layers.empty()) return fail(path, "sound " + std::to_string(s.number) + " has no layer");
    return true;
}

// Step factor of a one-pole low-pass, the share of the remaining distance covered per sample:
// about 0.248 for a cutoff of 1000 Hz, nearing 1 as the cutoff rises.
double one_pole(double cutoff) { return 1.0 - std::exp(-TWO_PI * cutoff / SAMPLE_RATE); }

// Adds the layer to what is already in the buffer, so layers may overlap and their sum may pass 1;
// write_wav scales it later.
void render_layer(const Layer& l, std::vector<double>& out) {
    const int first = static_cast<int>(l.start * SAMPLE_RATE);
    const int count = static_cast<int>(l.dur * SAMPLE_RATE);
    // Grows the buffer with silence and never shortens it. A start of 0.5 and a duration of 0.25
    // give first = 11025 and count = 5512, so at least 16537 samples.
    if (out.size() < static_cast<size_t>(first + count)) out.resize(first + count, 0.0);
    const double f1 = l.f1 > 0 ? l.f1 : l.f0;
    const double lp1 = l.lp1 > 0 ? l.lp1 : l.lp0;
    // The generator starts afresh in each layer from its seed alone, so adding or moving other
    // layers leaves this one's noise unchanged.
    uint32_t rng = l.seed * 2654435761u + 1;
    double phase = 0, low = 0, high_in = 0, high_out = 0, held = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE, u = t / l.dur;
        // Equal times give equal frequency ratios: a slide from 880 to 220 Hz passes 440 Hz
        // halfway.
        double freq = l.f0 * std::pow(f1 / l.f0, u);
        if (l.vib_rate > 0) freq *= 1.0 + l.vib_depth * std::sin(TWO_PI * l.vib_rate * t);
        double v;
        if (l.wave == "noise") {
            // Sample-and-hold at twice the frequency gives pitched noise; f0 0 is white.
            phase += freq / SAMPLE_RATE;
            // With f0 at 0 the slide above yields NaN and the phase test is false, so the f0 test
            // is what draws a new value every sample. The test for i == 0 keeps pitched noise from
            // opening with a stretch of silence.
            if (l.f0 <= 0 || phase >= 0.5 || i == 0) {
                rng = rng * 1664525u + 1013904223u;
                held = (rng >> 8) / static_cast<double>(1 << 24) * 2.0 - 1.0;
                // Subtracting rather than resetting keeps the remainder, so the average rate holds
                // when the period is not a whole number of samples.
                if (phase >= 0.5) phase -= 0.5;
            }
            v = held;
        } else {
            // Phase is accumulated, not computed from t, so the wave stays continuous while a
            // slide or vibrato changes its frequency.
            phase += freq / SAMPLE_RATE;
            phase -= std::floor(phase);
            if (l.wave == "sine") v = std::sin(TWO_PI * phase);
            else if (l.wave == "square") v = phase < l.duty ? 0.8 : -0.8;
            else if (l.wave == "triangle") v = 4.0 * std::abs(phase - 0.5) - 1.0;
            else v = 2.0 * phase - 1.0;
        }
        if (l.lp0 > 0) {
            // The cutoff slides from lp0 to lp1 on the same exponential curve as the pitch.
            low += one_pole(l.lp0 * std::pow(lp1 / l.lp0, u)) * (v - low);
            v = low;
        }
        if (l.hp > 0) {
            const double a = std::exp(-TWO_PI * l.hp / SAMPLE_RATE);
            high_out = a * (high_out + v - high_in);
            // The input must be stored before v is replaced by the output, as the next sample
            // needs the difference between inputs.
            high_in = v;
            v = high_out;
        }
        double env = 1.0;
        if (l.attack > 0 && t < l.attack) env = t / l.attack;
        const double left = l.dur - t;
        // The release falls as a square: with half of it left the gain is 0.25. It multiplies the
        // attack instead of replacing it.
        if (l.release > 0 && left < l.release) env *= (left / l.release) * (left / l.release);
        if (l.decay > 0) env *= std::exp(-l.decay * t);
        out[first + i] += v * env * l.gain;
    }
}

// Writes the low byte first, as WAV requires, whatever the byte order of the host.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// tanh of the sum scaled to its own peak times drive: the loud moments are pressed
// down against the quiet ones, so the same peak carries more energy.
void saturate(std::vector<double>& samples, double drive) {
    double peak = 0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    // Without drive the samples stay as they are, and a silent sum would divide by zero.
    if (drive <= 0 || peak <= 0) return;
    // With drive 2, a sample at half the peak goes to tanh(1) = 0.76 and the peak to 0.96, so
    // their ratio rises from 0.5 to 0.79. This has to come before write_wav, which measures the
    // new peak.
    for (double& s : samples) s = std::tanh(drive * s / peak);
}

bool write_wav(const std::string& path, const std::vector<double>& samples, double level) {
    double peak = 0;
    for (double s : samples) peak = std::max(peak, std::abs(s));
    // A sum peaking at 2.5 with level 0.8 gets a scale of 0.16, so its loudest sample is written
    // as 13107. Silence gets 0 and stays silent.
    const double scale = peak > 0 ? PEAK * level / peak : 0;
    const uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> b;
    for (char c : std::string("RIFF")) b.push_back(static_cast<uint8_t>(c));
    // The RIFF size leaves out its own first 8 bytes: 36 more header bytes plus the samples.
    put32(b, 36 + data_bytes);
    for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, SAMPLE_RATE);
    put32(b, SAMPLE_RATE * 2);
    put16(b, 2);
    put16(b, 16);
    for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
    put32(b, data_bytes);
    for (double s : samples) {
        const long v = std::lround(std::clamp(s * scale, -1.0, 1.0) * 32767.0);
        put16(b, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xffff);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(path, "cannot write");
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Closing flushes buffered bytes, so a full disk may show only here. fclose stands first so
    // that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    return ok || fail(path, "write failed");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorlank-sfxgen <sounds.txt> <output directory>\n");
        return 2;
    }
    std::vector<Sound> sounds;
    // The whole list is checked before any sound is rendered, so a bad line leaves the output
    // directory untouched.
    if (!read_sounds(argv[1], sounds)) return 1;
    for (const Sound& s : sounds) {
        std::vector<double> samples;
        for (const Layer& l : s.layers) render_layer(l, samples);
        saturate(samples, s.drive);
        if (!write_wav(std::string(argv[2]) + "/" + std::to_string(s.number) + ".wav", samples, s.level)) return 1;
    }
    return 0;
}
