// Reads the note format's top level: the directives, the instruments, and the
// pattern and track blocks, whose bodies notes.cpp reads; then checks that every
// track lasts as long as the first.
#include "score.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "score_parts.h"

namespace vorlank::music {

namespace {

// Reading runs in a fixed order: read_lines fills the score's settings and instruments and
// collects the raw blocks, then every pattern body is built, and then each track is built, matched
// to its instrument and expanded. Because blocks are only collected at first, tracks may stand
// above the patterns and instruments they name. One Parser carries the blocks and the error
// through all steps, and its fail keeps the first message. A failed parse leaves the caller an
// empty score.
constexpr double MIN_TEMPO = 20, MAX_TEMPO = 400;

// The whole word must be used up: "1.5x" stops at the x before the end of the stream and fails.
// out may be changed even on failure.
bool parse_number(const std::string& s, double& out) {
    if (s.empty()) return false;
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof();
}

// Fields are applied from left to right, so a repeated key overrides the earlier one, and keys
// left out keep the defaults from Instrument. A key is accepted whatever the wave is, even if it
// is described for another one.
bool set_instrument_field(Parser& p, Instrument& ins, const std::string& field, int line) {
    size_t eq = field.find('=');
    if (eq == std::string::npos) return p.fail(line, "'" + field + "' should be key=value");
    const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
    if (key == "wave") {
        // "square" is a second name for pulse; the shape comes from duty, which is 0.5 unless set.
        static const std::map<std::string, Wave> WAVES = {
            {"pulse", Wave::pulse}, {"square", Wave::pulse}, {"triangle", Wave::triangle}, {"saw", Wave::saw},
            {"sine", Wave::sine},   {"fm", Wave::fm},        {"organ", Wave::organ},       {"kick", Wave::kick},
            {"snare", Wave::snare}, {"hat", Wave::hat}};
        auto it = WAVES.find(value);
        if (it == WAVES.end()) return p.fail(line, "unknown wave '" + value + "'");
        ins.wave = it->second;
        return true;
    }
    struct Field {
        double* value;
        double low, high;
    };
    // The entries point into this very instrument, so the map is built on each call and cannot be
    // static like WAVES. Both ends of each range are allowed.
    const std::map<std::string, Field> fields = {{"duty", {&ins.duty, 0.01, 0.99}},
                                                 {"attack", {&ins.attack, 0, 2}},
                                                 {"decay", {&ins.decay, 0.001, 5}},
                                                 {"sustain", {&ins.sustain, 0, 1}},
                                                 {"release", {&ins.release, 0.001, 4}},
                                                 {"gate", {&ins.gate, 0.05, 1}},
                                                 {"vib_rate", {&ins.vib_rate, 0, 20}},
                                                 {"vib_depth", {&ins.vib_depth, 0, 2}},
                                                 {"vib_delay", {&ins.vib_delay, 0, 4}},
                                                 {"cutoff", {&ins.cutoff, 0, 10000}},
                                                 {"pitch", {&ins.pitch, 20, 2000}},
                                                 {"pitch_end", {&ins.pitch_end, 20, 2000}},
                                                 {"tone", {&ins.tone, 0, 1}},
                                                 {"gain", {&ins.gain, 0, 2}},
                                                 {"pan", {&ins.pan, -1, 1}},
                                                 {"echo", {&ins.echo, 0, 1}},
                                                 {"ratio", {&ins.ratio, 0.25, 16}},
                                                 {"index", {&ins.index, 0, 20}},
                                                 {"index_decay", {&ins.index_decay, 0, 10}},
                                                 {"detune", {&ins.detune, -100, 100}}};
    auto it = fields.find(key);
    if (it == fields.end()) return p.fail(line, "unknown instrument field '" + key + "'");
    double v = 0;
    if (!parse_number(value, v)) return p.fail(line, "'" + key + "' needs a number, not '" + value + "'");
    if (v < it->second.low || v > it->second.high)
        return p.fail(line, "'" + key + "' must lie in " + std::to_string(it->second.low) + " .. " +
                                std::to_string(it->second.high));
    *it->second.value = v;
    return true;
}

// Decides two things: whether a track may contain "x" hits, and whether "tune" may name the
// instrument.
bool is_drum(Wave w) { return w == Wave::kick || w == Wave::snare || w == Wave::hat; }
// "#" starts a comment only at the start of a word, so sharps like "c#5" survive.
std::string strip_comment(const std::string& raw) {
    // "tempo 90 # slow" loses its end, while a title such as "Prelude in C# minor" stays whole.
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) return raw.substr(0, i);
    return raw;
}
// Top level: directives, and the bodies of pattern and track blocks.
bool read_lines(Parser& p, const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    // The block being filled, or null at the top level. It may point into p.patterns because a
    // std::map does not move its entries when others are added. Tracks are gathered in a local
    // block and appended when complete, which keeps their source order and lets several of them
    // name one instrument.
    Block* block = nullptr;
    Block track_block;  // a track's body, moved to p.tracks at its "end"
    bool in_track = false;
    bool tempo_seen = false;
    while (std::getline(in, raw)) {
        ++line;
        std::string content = strip_comment(raw);
        // Splitting at white space also drops the "\r" of Windows line ends.
        std::istringstream words(content);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (block) {
            // Only an "end" alone on its line closes a block. A pattern is already in the map by
            // then, so just a track has to be stored.
            if (w[0] == "end" && w.size() == 1) {
                if (in_track) p.tracks.push_back(std::move(*block));
                block = nullptr;
                continue;
            }
            // Without this test the words of the next header would be taken as pattern references,
            // and a forgotten "end" would surface later as a misleading message.
            if (w[0] == "pattern" || w[0] == "track" || w[0] == "instrument")
                return p.fail(line, "'" + w[0] + "' inside a block: is an 'end' missing?");
            for (const auto& s : w) split_brackets(s, line, block->body);
            continue;
        }
        const std::string& d = w[0];
        if (d == "title") {
            // Cut from the line and not joined from the words, so runs of spaces inside the title
            // survive. If only blanks follow, find_last_not_of returns npos, which wraps to 0 when
            // 1 is added, and the title becomes empty.
            p.score->title = content.substr(content.find("title") + 5);
            p.score->title.erase(0, p.score->title.find_first_not_of(" \t"));
            p.score->title.erase(p.score->title.find_last_not_of(" \t\r") + 1);
        } else if (d == "tempo") {
            // The number is written into the score before its range is tested; parse_score clears
            // the score on failure, so a refused tempo does not reach the caller.
            if (w.size() != 2 || !parse_number(w[1], p.score->tempo) || p.score->tempo < MIN_TEMPO ||
                p.score->tempo > MAX_TEMPO)
                return p.fail(line, "tempo needs one number of beats per minute, 20 to 400");
            tempo_seen = true;
        } else if (d == "echo") {
            // The delay must be above zero and may be 8 beats at most. A score without this line
            // keeps the defaults from Score.
            if (w.size() != 3 || !parse_number(w[1], p.score->echo_beats) ||
                !parse_number(w[2], p.score->echo_feedback) || p.score->echo_beats <= 0 || p.score->echo_beats > 8 ||
                p.score->echo_feedback < 0 || p.score->echo_feedback > 0.9)
                return p.fail(line, "echo needs a delay in beats (up to 8) and a feedback 0 to 0.9");
        } else if (d == "instrument") {
            if (w.size() < 2 || !is_name(w[1])) return p.fail(line, "instrument needs a name");
            // Names must be unique because tracks and the tune directive find their instrument by
            // name alone.
            for (const auto& ins : p.score->instruments)
                if (ins.name == w[1]) return p.fail(line, "instrument '" + w[1] + "' defined twice");
            Instrument ins;
            ins.name = w[1];
            for (size_t k = 2; k < w.size(); ++k)
                if (!set_instrument_field(p, ins, w[k], line)) return false;
            p.score->instruments.push_back(ins);
        } else if (d == "tune") {
            if (w.size() < 2) return p.fail(line, "tune needs the instruments that carry the tune");
            for (size_t k = 1; k < w.size(); ++k) {
                // Searches only the instruments read so far, so "tune" must stand below the ones
                // it names, unlike a track. Several tune lines add up, since the flag is only ever
                // set.
                auto it = std::find_if(p.score->instruments.begin(), p.score->instruments.end(),
                                       [&](const Instrument& ins) { return ins.name == w[k]; });
                if (it == p.score->instruments.end()) return p.fail(line, "no instrument named '" + w[k] + "'");
                if (is_drum(it->wave)) return p.fail(line, "'" + w[k] + "' is a drum and carries no tune");
                it->tune = true;
            }
        } else if (d == "pattern" || d == "track") {
            if (w.size() != 2 || !is_name(w[1])) return p.fail(line, d + " needs one name");
            in_track = d == "track";
            if (!in_track) {
                if (reads_as_note(w[1])) return p.fail(line, "pattern name '" + w[1] + "' reads as a note");
                // Must come before the lookup with [] below, which creates the entry and would
                // make every name look defined.
                if (p.patterns.count(w[1])) return p.fail(line, "pattern '" + w[1] + "' defined twice");
                block = &p.patterns[w[1]];
            } else {
                // The previous track's contents were moved out, so the block is reset before it is
                // filled again.
                track_block = Block{};
                block = &track_block;
            }
            block->name = w[1];
            block->line = line;
        } else {
            return p.fail(line, "unknown directive '" + d + "'");
        }
    }
    // Reported at the line that opened the block, as the end of the file would not show which one
    // it was.
    if (block) return p.fail(block->line, "'" + block->name + "' has no 'end'");
    // Score starts with a tempo of 120, so without this test a missing directive would go
    // unnoticed.
    if (!tempo_seen) return p.fail(line, "no tempo given");
    return true;
}
}  // namespace

// The name is used only in messages. error is overwritten in every case and is empty after
// success.
bool parse_score(const std::string& text, const std::string& name, Score& score, std::string& error) {
    score = Score{};
    Parser p;
    p.file = name;
    p.score = &score;
    bool ok = read_lines(p, text);
    // Patterns that no track uses are built too, so a malformed note in them is still an error.
    // The pattern names they refer to are looked up only during expansion, so an unknown one goes
    // unnoticed there.
    for (auto it = p.patterns.begin(); ok && it != p.patterns.end(); ++it) ok = build_body(p, it->second);
    for (size_t t = 0; ok && t < p.tracks.size(); ++t) {
        Block& b = p.tracks[t];
        ok = build_body(p, b);
        if (!ok) break;
        Track track;
        track.line = b.line;
        track.instrument = -1;
        // Runs after all lines are read, so the instrument may be defined below the track. At most
        // one name matches; -1 stays if none does.
        for (size_t k = 0; k < score.instruments.size(); ++k)
            if (score.instruments[k].name == b.name) track.instrument = static_cast<int32_t>(k);
        if (track.instrument < 0) {
            ok = p.fail(b.line, "no instrument named '" + b.name + "'");
            break;
        }
        // The wave decides whether hits are allowed, so the instrument has to be found first.
        ok = expand_track(p, b, is_drum(score.instruments[track.instrument].wave), track);
        if (!ok) break;
        score.tracks.push_back(std::move(track));
    }
    if (ok && score.tracks.empty()) ok = p.fail(1, "no tracks");
    if (ok) {
        score.beats = score.tracks[0].beats;
        // Comparing doubles with != is exact enough here: each length is a whole tick count
        // divided by the same 192, so equal counts give equal values. Tracks of different lengths
        // would not loop together.
        for (const Track& t : score.tracks)
            if (t.beats != score.beats) {
                std::ostringstream m;
                m << "track '" << score.instruments[t.instrument].name << "' lasts " << t.beats
                  << " beats but the first track lasts " << score.beats;
                ok = p.fail(t.line, m.str());
                break;
            }
    }
    error = p.error;
    // Drops whatever was read before the failure, so no half-filled score gets out.
    if (!ok) score = Score{};
    return ok;
}

// If the file cannot be opened, score keeps its old contents; it is reset only once parse_score
// runs. That message has no line number.
bool read_score(const std::string& path, Score& score, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_score(text.str(), path, score, error);
}

}  // namespace vorlank::music
