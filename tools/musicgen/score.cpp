// Reads the note format. Time is counted in whole ticks (192 to the beat, so both
// sixty-fourths and triplets come out exact), which lets every track be checked
// for the same length without rounding slack.
#include "score.h"

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace vorlank::music {

namespace {

constexpr int64_t TICKS_PER_BEAT = 192;
constexpr int64_t TICKS_PER_WHOLE = 4 * TICKS_PER_BEAT;
constexpr int64_t DEFAULT_LENGTH = TICKS_PER_BEAT;  // each pattern starts in quarter notes
constexpr int MAX_REPEAT = 256;
constexpr int MAX_DEPTH = 16;              // patterns inside patterns
constexpr size_t MAX_NOTES = 200000;       // guards against runaway repeats
constexpr double ACCENT_VELOCITY = 1.35;   // "!"
constexpr double SOFT_VELOCITY = 0.5;      // "'"
constexpr double MIN_TEMPO = 20, MAX_TEMPO = 400;

struct Token {
    std::string text;
    int line = 0;
};

// One element of a pattern or track body.
struct Item {
    enum Kind { note, rest, tie, hit, ref, group } kind = note;
    int line = 0;
    int key = 0;                 // note
    int64_t length = 0;          // note, rest, tie, hit; 0 keeps the current length
    double velocity = 1;
    std::string name;            // ref
    int transpose = 0;           // ref
    int count = 1;               // ref, group
    std::vector<Item> children;  // group
};

struct Block {
    std::string name;  // pattern name, or the instrument of a track
    int line = 0;
    std::vector<Token> body;
    std::vector<Item> items;
};

struct Parser {
    std::string file;
    std::string error;
    Score* score = nullptr;
    std::map<std::string, Block> patterns;
    std::vector<Block> tracks;

    bool fail(int line, const std::string& problem) {
        if (error.empty()) error = file + ":" + std::to_string(line) + ": " + problem;
        return false;
    }
};

bool parse_int(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoi(s);
    return true;
}

bool parse_number(const std::string& s, double& out) {
    if (s.empty()) return false;
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof();
}

// ":N" gives 1/N of a whole note, "." after it adds half again.
bool parse_length(const std::string& s, size_t& pos, int64_t& ticks) {
    ticks = 0;
    if (pos >= s.size() || s[pos] != ':') return true;
    ++pos;
    size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start || pos - start > 3) return false;
    const int n = std::stoi(s.substr(start, pos - start));
    if (n <= 0 || TICKS_PER_WHOLE % n != 0) return false;
    ticks = TICKS_PER_WHOLE / n;
    if (pos < s.size() && s[pos] == '.') {
        if (ticks % 2 != 0) return false;
        ticks += ticks / 2;
        ++pos;
    }
    return true;
}

// Letter, optional # or b, octave: c4 is MIDI 60. Leaves pos after the octave.
bool parse_pitch(const std::string& s, size_t& pos, int& key) {
    static const int LETTER_STEPS[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (pos >= s.size() || s[pos] < 'a' || s[pos] > 'g') return false;
    int step = LETTER_STEPS[s[pos] - 'a'];
    ++pos;
    if (pos + 1 < s.size() && (s[pos] == '#' || s[pos] == 'b') && s[pos + 1] >= '0' && s[pos + 1] <= '9') {
        step += s[pos] == '#' ? 1 : -1;
        ++pos;
    }
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '8') return false;
    key = 12 * (s[pos] - '0' + 1) + step;
    ++pos;
    return true;
}

// A note-like token: pitch, "x", "r" or "~", then an optional length and accent.
// Returns false when the token is not shaped like one at all.
bool parse_note_token(const Token& t, Item& item, bool& malformed) {
    const std::string& s = t.text;
    malformed = false;
    item = Item{};
    item.line = t.line;
    size_t pos = 0;
    if (s[0] == 'x' || s[0] == 'r' || s[0] == '~') {
        if (s.size() > 1 && s[1] != ':' && s[1] != '!' && s[1] != '\'') return false;
        item.kind = s[0] == 'x' ? Item::hit : s[0] == 'r' ? Item::rest : Item::tie;
        pos = 1;
    } else {
        if (!parse_pitch(s, pos, item.key)) return false;
        if (pos < s.size() && s[pos] != ':' && s[pos] != '!' && s[pos] != '\'') return false;
        item.kind = Item::note;
    }
    malformed = true;
    if (!parse_length(s, pos, item.length)) return false;
    if (pos < s.size() && (s[pos] == '!' || s[pos] == '\'')) {
        if (item.kind == Item::rest || item.kind == Item::tie) return false;
        item.velocity = s[pos] == '!' ? ACCENT_VELOCITY : SOFT_VELOCITY;
        ++pos;
    }
    if (pos != s.size()) return false;
    malformed = false;
    return true;
}

bool is_name(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// name, name+N / name-N (semitones), then *M (times).
bool parse_ref_token(const Token& t, Item& item) {
    const std::string& s = t.text;
    item = Item{};
    item.kind = Item::ref;
    item.line = t.line;
    size_t end = s.find_first_of("+-*");
    item.name = s.substr(0, end);
    if (!is_name(item.name)) return false;
    std::string rest = end == std::string::npos ? "" : s.substr(end);
    size_t star = rest.find('*');
    std::string shift = rest.substr(0, star);
    if (!shift.empty() && !parse_int(shift, item.transpose)) return false;
    if (star != std::string::npos &&
        (!parse_int(rest.substr(star + 1), item.count) || item.count < 1 || item.count > MAX_REPEAT))
        return false;
    return true;
}

// Turns a body's tokens into items, with [ ... ]N groups nested.
bool build_items(Parser& p, const std::vector<Token>& body, size_t& i, std::vector<Item>& out, int open_line) {
    while (i < body.size()) {
        const Token& t = body[i++];
        if (t.text == "|") continue;  // bar lines are for the reader
        if (t.text == "[") {
            Item group;
            group.kind = Item::group;
            group.line = t.line;
            if (!build_items(p, body, i, group.children, t.line)) return false;
            const Token& close = body[i - 1];  // the "]" or "]N" that ended the group
            group.count = 2;
            if (close.text.size() > 1 &&
                (!parse_int(close.text.substr(1), group.count) || group.count < 1 || group.count > MAX_REPEAT))
                return p.fail(close.line, "'" + close.text + "': a group repeats 1 to 256 times");
            out.push_back(std::move(group));
            continue;
        }
        if (t.text[0] == ']') {
            if (open_line == 0) return p.fail(t.line, "']' without '['");
            return true;
        }
        Item item;
        bool malformed = false;
        if (parse_note_token(t, item, malformed)) {
            out.push_back(item);
            continue;
        }
        if (malformed) return p.fail(t.line, "bad note '" + t.text + "'");
        if (!parse_ref_token(t, item)) return p.fail(t.line, "'" + t.text + "' is neither a note nor a pattern");
        out.push_back(item);
    }
    if (open_line != 0) return p.fail(open_line, "'[' without ']'");
    return true;
}

struct Expansion {
    Parser& p;
    Track& track;
    bool drum;
    int64_t now = 0;
    int depth = 0;
    std::set<std::string> open;  // patterns being expanded, to catch a pattern that contains itself
};

bool expand(Expansion& x, const std::vector<Item>& items, int transpose, int64_t& length);

bool expand_item(Expansion& x, const Item& item, int transpose, int64_t& length) {
    auto& notes = x.track.notes;
    if (item.length != 0) length = item.length;
    switch (item.kind) {
    case Item::rest: x.now += length; return true;
    case Item::tie:
        if (notes.empty() || notes.back().start + notes.back().length != x.now)
            return x.p.fail(item.line, "'~' must follow a note");
        notes.back().length += length;
        x.now += length;
        return true;
    case Item::hit:
    case Item::note: {
        if (item.kind == Item::hit && !x.drum)
            return x.p.fail(item.line, "'x' is a drum hit; this instrument needs a pitch");
        Note n;
        n.start = static_cast<double>(x.now);
        n.length = static_cast<double>(length);
        n.key = item.kind == Item::hit ? -1 : item.key + transpose;
        n.velocity = item.velocity;
        if (n.key != -1 && (n.key < 12 || n.key > 119)) return x.p.fail(item.line, "note out of range after transposing");
        if (notes.size() >= MAX_NOTES) return x.p.fail(item.line, "too many notes");
        notes.push_back(n);
        x.now += length;
        return true;
    }
    case Item::group:
        for (int k = 0; k < item.count; ++k)
            if (!expand(x, item.children, transpose, length)) return false;
        return true;
    case Item::ref: {
        auto it = x.p.patterns.find(item.name);
        if (it == x.p.patterns.end()) return x.p.fail(item.line, "no pattern named '" + item.name + "'");
        if (x.open.count(item.name) || x.depth >= MAX_DEPTH)
            return x.p.fail(item.line, "pattern '" + item.name + "' contains itself");
        x.open.insert(item.name);
        ++x.depth;
        for (int k = 0; k < item.count; ++k) {
            int64_t inner = DEFAULT_LENGTH;  // lengths do not leak into or out of a pattern
            if (!expand(x, it->second.items, transpose + item.transpose, inner)) return false;
        }
        --x.depth;
        x.open.erase(item.name);
        return true;
    }
    }
    return true;
}

bool expand(Expansion& x, const std::vector<Item>& items, int transpose, int64_t& length) {
    for (const Item& item : items)
        if (!expand_item(x, item, transpose, length)) return false;
    return true;
}

bool set_instrument_field(Parser& p, Instrument& ins, const std::string& field, int line) {
    size_t eq = field.find('=');
    if (eq == std::string::npos) return p.fail(line, "'" + field + "' should be key=value");
    const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
    if (key == "wave") {
        static const std::map<std::string, Wave> WAVES = {
            {"pulse", Wave::pulse}, {"square", Wave::pulse}, {"triangle", Wave::triangle}, {"saw", Wave::saw},
            {"sine", Wave::sine},   {"kick", Wave::kick},    {"snare", Wave::snare},       {"hat", Wave::hat}};
        auto it = WAVES.find(value);
        if (it == WAVES.end()) return p.fail(line, "unknown wave '" + value + "'");
        ins.wave = it->second;
        return true;
    }
    struct Field {
        double* value;
        double low, high;
    };
    const std::map<std::string, Field> fields = {
        {"duty", {&ins.duty, 0.01, 0.99}},       {"attack", {&ins.attack, 0, 2}},
        {"decay", {&ins.decay, 0.001, 5}},       {"sustain", {&ins.sustain, 0, 1}},
        {"release", {&ins.release, 0.001, 4}},   {"gate", {&ins.gate, 0.05, 1}},
        {"vib_rate", {&ins.vib_rate, 0, 20}},    {"vib_depth", {&ins.vib_depth, 0, 2}},
        {"vib_delay", {&ins.vib_delay, 0, 4}},   {"cutoff", {&ins.cutoff, 0, 10000}},
        {"pitch", {&ins.pitch, 20, 2000}},       {"pitch_end", {&ins.pitch_end, 20, 2000}},
        {"tone", {&ins.tone, 0, 1}},             {"gain", {&ins.gain, 0, 2}},
        {"pan", {&ins.pan, -1, 1}},              {"echo", {&ins.echo, 0, 1}}};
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

bool is_drum(Wave w) { return w == Wave::kick || w == Wave::snare || w == Wave::hat; }

// "#" starts a comment only at the start of a word, so sharps like "c#5" survive.
std::string strip_comment(const std::string& raw) {
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) return raw.substr(0, i);
    return raw;
}

// Brackets may touch their notes: "[c5:16" and "g5]2" are two tokens each.
void split_brackets(std::string s, int line, std::vector<Token>& out) {
    while (s.size() > 1 && s[0] == '[') {
        out.push_back({"[", line});
        s.erase(0, 1);
    }
    const size_t close = s.find(']');
    if (close != std::string::npos && close > 0) {
        out.push_back({s.substr(0, close), line});
        s.erase(0, close);
    }
    out.push_back({s, line});
}

// Top level: directives, and the bodies of pattern and track blocks.
bool read_lines(Parser& p, const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    Block* block = nullptr;
    Block track_block;  // a track's body, moved to p.tracks at its "end"
    bool in_track = false;
    bool tempo_seen = false;
    while (std::getline(in, raw)) {
        ++line;
        std::string content = strip_comment(raw);
        std::istringstream words(content);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (block) {
            if (w[0] == "end" && w.size() == 1) {
                if (in_track) p.tracks.push_back(std::move(*block));
                block = nullptr;
                continue;
            }
            if (w[0] == "pattern" || w[0] == "track" || w[0] == "instrument")
                return p.fail(line, "'" + w[0] + "' inside a block: is an 'end' missing?");
            for (const auto& s : w) split_brackets(s, line, block->body);
            continue;
        }
        const std::string& d = w[0];
        if (d == "title") {
            p.score->title = content.substr(content.find("title") + 5);
            p.score->title.erase(0, p.score->title.find_first_not_of(" \t"));
            p.score->title.erase(p.score->title.find_last_not_of(" \t\r") + 1);
        } else if (d == "tempo") {
            if (w.size() != 2 || !parse_number(w[1], p.score->tempo) || p.score->tempo < MIN_TEMPO ||
                p.score->tempo > MAX_TEMPO)
                return p.fail(line, "tempo needs one number of beats per minute, 20 to 400");
            tempo_seen = true;
        } else if (d == "echo") {
            if (w.size() != 3 || !parse_number(w[1], p.score->echo_beats) ||
                !parse_number(w[2], p.score->echo_feedback) || p.score->echo_beats <= 0 ||
                p.score->echo_beats > 8 || p.score->echo_feedback < 0 || p.score->echo_feedback > 0.9)
                return p.fail(line, "echo needs a delay in beats (up to 8) and a feedback 0 to 0.9");
        } else if (d == "instrument") {
            if (w.size() < 2 || !is_name(w[1])) return p.fail(line, "instrument needs a name");
            for (const auto& ins : p.score->instruments)
                if (ins.name == w[1]) return p.fail(line, "instrument '" + w[1] + "' defined twice");
            Instrument ins;
            ins.name = w[1];
            for (size_t k = 2; k < w.size(); ++k)
                if (!set_instrument_field(p, ins, w[k], line)) return false;
            p.score->instruments.push_back(ins);
        } else if (d == "pattern" || d == "track") {
            if (w.size() != 2 || !is_name(w[1])) return p.fail(line, d + " needs one name");
            in_track = d == "track";
            if (!in_track) {
                Item probe;
                bool malformed = false;
                if (parse_note_token({w[1], line}, probe, malformed))
                    return p.fail(line, "pattern name '" + w[1] + "' reads as a note");
                if (p.patterns.count(w[1])) return p.fail(line, "pattern '" + w[1] + "' defined twice");
                block = &p.patterns[w[1]];
            } else {
                track_block = Block{};
                block = &track_block;
            }
            block->name = w[1];
            block->line = line;
        } else {
            return p.fail(line, "unknown directive '" + d + "'");
        }
    }
    if (block) return p.fail(block->line, "'" + block->name + "' has no 'end'");
    if (!tempo_seen) return p.fail(line, "no tempo given");
    return true;
}

}  // namespace

bool parse_score(const std::string& text, const std::string& name, Score& score, std::string& error) {
    score = Score{};
    Parser p;
    p.file = name;
    p.score = &score;
    bool ok = read_lines(p, text);
    for (auto it = p.patterns.begin(); ok && it != p.patterns.end(); ++it) {
        size_t i = 0;
        ok = build_items(p, it->second.body, i, it->second.items, 0);
    }
    for (size_t t = 0; ok && t < p.tracks.size(); ++t) {
        Block& b = p.tracks[t];
        size_t i = 0;
        ok = build_items(p, b.body, i, b.items, 0);
        if (!ok) break;
        Track track;
        track.line = b.line;
        track.instrument = -1;
        for (size_t k = 0; k < score.instruments.size(); ++k)
            if (score.instruments[k].name == b.name) track.instrument = static_cast<int32_t>(k);
        if (track.instrument < 0) {
            ok = p.fail(b.line, "no instrument named '" + b.name + "'");
            break;
        }
        Expansion x{p, track, is_drum(score.instruments[track.instrument].wave), 0, 0, {}};
        int64_t length = DEFAULT_LENGTH;
        ok = expand(x, b.items, 0, length);
        if (!ok) break;
        if (x.now == 0) {
            ok = p.fail(b.line, "track '" + b.name + "' is empty");
            break;
        }
        for (Note& n : track.notes) {
            n.start /= TICKS_PER_BEAT;
            n.length /= TICKS_PER_BEAT;
        }
        track.beats = static_cast<double>(x.now) / TICKS_PER_BEAT;
        score.tracks.push_back(std::move(track));
    }
    if (ok && score.tracks.empty()) ok = p.fail(1, "no tracks");
    if (ok) {
        score.beats = score.tracks[0].beats;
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
    if (!ok) score = Score{};
    return ok;
}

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
