// Pattern and track bodies: note tokens, groups and pattern references, expanded
// into timed notes. Time is counted in whole ticks (192 to the beat, so both
// sixty-fourths and triplets come out exact), which lets every track be checked
// for the same length without rounding slack.
#include <cctype>
#include <set>

#include "score_parts.h"

namespace vorlank::music {

namespace {

// Bodies are read in two passes. The first splits words into tokens and builds a tree of items
// from them without looking at other blocks, so a pattern may be used above its definition. The
// second walks a track's tree with one running clock, follows pattern names through the parser's
// map and appends notes to the track, turning ticks into beats only at the end. Patterns must
// therefore all be built before the first track is expanded. When building or expanding fails, the
// message is left in the parser and false is passed straight up.
constexpr int64_t TICKS_PER_BEAT = 192;
constexpr int64_t TICKS_PER_WHOLE = 4 * TICKS_PER_BEAT;
constexpr int64_t DEFAULT_LENGTH = TICKS_PER_BEAT;  // each pattern starts in quarter notes
constexpr int MAX_REPEAT = 256;
constexpr int MAX_DEPTH = 16;         // patterns inside patterns
constexpr size_t MAX_NOTES = 200000;  // these two guard against runaway repeats
constexpr int64_t MAX_TICKS = 4000 * TICKS_PER_BEAT;
constexpr double ACCENT_VELOCITY = 1.35;  // "!"
constexpr double SOFT_VELOCITY = 0.5;     // "'"

// Takes an optional sign and then digits only, so "2x" and a bare "+" fail. The limit of nine
// characters keeps the value within an int, so std::stoi cannot throw. out is untouched on
// failure.
bool parse_int(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::stoi(s);
    return true;
}

// ":N" gives 1/N of a whole note, "." after it adds half again.
bool parse_length(const std::string& s, size_t& pos, int64_t& ticks) {
    // Zero means that no length was written, and expansion then keeps the current one. That is not
    // an error, hence the true below.
    ticks = 0;
    if (pos >= s.size() || s[pos] != ':') return true;
    ++pos;
    size_t start = pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    if (pos == start || pos - start > 3) return false;
    const int n = std::stoi(s.substr(start, pos - start));
    // Only divisors of 768 pass: ":12" gives 64 ticks, a triplet eighth, while ":5" leaves a
    // remainder and is refused. Zero is tested first because the modulo would divide by it.
    if (n <= 0 || TICKS_PER_WHOLE % n != 0) return false;
    ticks = TICKS_PER_WHOLE / n;
    if (pos < s.size() && s[pos] == '.') {
        // ":8." is 96 + 48 = 144 ticks. ":256" is 3 ticks, so dotting it would need half a tick.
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
    // "b" is both a letter and the flat sign, and counts as a flat only when a digit follows:
    // "bb3" is b flat, "b3" plain b. "ab" is no pitch at all and can still name a pattern.
    if (pos + 1 < s.size() && (s[pos] == '#' || s[pos] == 'b') && s[pos + 1] >= '0' && s[pos + 1] <= '9') {
        step += s[pos] == '#' ? 1 : -1;
        ++pos;
    }
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '8') return false;
    // Octaves start at c, so a4 is 12 * 5 + 9 = 69, above c4. A step of 12 or -1 crosses the
    // octave's edge: b#3 is 12 * 4 + 12 = 60, the same key as c4.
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
        // A word like "rise" only begins like a rest. Returning with malformed still false lets
        // build_items try it as a pattern name.
        if (s.size() > 1 && s[1] != ':' && s[1] != '!' && s[1] != '\'') return false;
        item.kind = s[0] == 'x' ? Item::hit : s[0] == 'r' ? Item::rest : Item::tie;
        pos = 1;
    } else {
        if (!parse_pitch(s, pos, item.key)) return false;
        if (pos < s.size() && s[pos] != ':' && s[pos] != '!' && s[pos] != '\'') return false;
        item.kind = Item::note;
    }
    // From here on the word has the shape of a note, so a failure such as "c4:5" is reported as a
    // bad note and not tried as a pattern name.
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

// name, name+N / name-N (semitones), then *M (times).
bool parse_ref_token(const Token& t, Item& item) {
    const std::string& s = t.text;
    item = Item{};
    item.kind = Item::ref;
    item.line = t.line;
    // "riff-5*2" splits into the name "riff", the shift "-5" and the count "2". The shift must
    // come before the star: in "riff*2-5" the count would be "2-5", which parse_int refuses.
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
            // All nesting levels share i. The inner call returns true only after consuming a
            // closing bracket, so body[i - 1] is that bracket afterwards.
            if (!build_items(p, body, i, group.children, t.line)) return false;
            const Token& close = body[i - 1];  // the "]" or "]N" that ended the group
            // The count is the total number of passes: a bare "]" plays the group twice, "]3"
            // three times.
            group.count = 2;
            if (close.text.size() > 1 &&
                (!parse_int(close.text.substr(1), group.count) || group.count < 1 || group.count > MAX_REPEAT))
                return p.fail(close.line, "'" + close.text + "': a group repeats 1 to 256 times");
            out.push_back(std::move(group));
            continue;
        }
        if (t.text[0] == ']') {
            // open_line is 0 only at the top level, because source lines count from 1. It tells a
            // stray bracket from a group's end here, and an unclosed group from a finished body
            // after the loop.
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

// The state of one track's expansion, shared by the whole recursion. now is the tick at which the
// next note starts. open and depth describe only the current chain of patterns; after a failure
// they are not restored, since the expansion is given up.
struct Expansion {
    Parser& p;
    Track& track;
    bool drum;
    int64_t now = 0;
    int depth = 0;
    std::set<std::string> open;  // patterns being expanded, to catch a pattern that contains itself
};

bool expand(Expansion& x, const std::vector<Item>& items, int transpose, int64_t& length);

// transpose is the sum of the shifts of the enclosing references. length is the current note
// length, passed by reference so that a change carries on to the items that follow.
bool expand_item(Expansion& x, const Item& item, int transpose, int64_t& length) {
    auto& notes = x.track.notes;
    // Tested before the item is added, so the last item may still carry a track past the limit by
    // its own length.
    if (x.now > MAX_TICKS) return x.p.fail(item.line, "the piece is longer than 4000 beats");
    // "c4:8 d4" makes both notes eighths. A tie's length counts too: after "c4 ~:8" a bare note is
    // an eighth.
    if (item.length != 0) length = item.length;
    switch (item.kind) {
        case Item::rest: x.now += length; return true;
        case Item::tie:
            // Compares with the track's last note, not the last item, so a tie that opens a
            // pattern can lengthen the note before it. After a rest that note ends earlier than
            // now, and the tie is refused. Both sides are whole ticks, which a double holds
            // exactly.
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
            if (n.key != -1 && (n.key < 12 || n.key > 119))
                return x.p.fail(item.line, "note out of range after transposing");
            if (notes.size() >= MAX_NOTES) return x.p.fail(item.line, "too many notes");
            notes.push_back(n);
            x.now += length;
            return true;
        }
        case Item::group:
            // Each pass starts with the length the last one left: from quarters, "[c4 d4:8]2"
            // plays the first c4 as a quarter and the second as an eighth.
            for (int k = 0; k < item.count; ++k)
                if (!expand(x, item.children, transpose, length)) return false;
            return true;
        case Item::ref: {
            auto it = x.p.patterns.find(item.name);
            if (it == x.p.patterns.end()) return x.p.fail(item.line, "no pattern named '" + item.name + "'");
            // A name still in open is being expanded further up the call chain, and entering it
            // again would never end. It is erased when done, so using a pattern twice in a row is
            // allowed.
            if (x.open.count(item.name) || x.depth >= MAX_DEPTH)
                return x.p.fail(item.line, "pattern '" + item.name + "' contains itself");
            x.open.insert(item.name);
            ++x.depth;
            for (int k = 0; k < item.count; ++k) {
                int64_t inner = DEFAULT_LENGTH;  // lengths do not leak into or out of a pattern
                // Shifts add up: "riff+5" inside a pattern called with "-12" sounds 7 semitones
                // lower than written.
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

}  // namespace

bool is_name(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// build_items tries notes before references, so a pattern named "c4" or "x" could never be
// reached; read_lines uses this to refuse such names.
bool reads_as_note(const std::string& word) {
    Item item;
    bool malformed = false;
    return !word.empty() && parse_note_token({word, 0}, item, malformed);
}

// "[c5:16" and "g5]2" are two tokens each, "]2]3" two.
void split_brackets(std::string s, int line, std::vector<Token>& out) {
    // "[[c5]2]3" becomes "[", "[", "c5", "]2", "]3". The size tests keep a lone bracket for the
    // last push, so a word that is not empty never yields an empty token; build_items and
    // parse_note_token read the first character unchecked.
    while (s.size() > 1 && s[0] == '[') {
        out.push_back({"[", line});
        s.erase(0, 1);
    }
    const size_t close = s.find(']');
    if (close != std::string::npos && close > 0) {
        out.push_back({s.substr(0, close), line});
        s.erase(0, close);
    }
    for (size_t next; s.size() > 1 && (next = s.find(']', 1)) != std::string::npos; s.erase(0, next))
        out.push_back({s.substr(0, next), line});
    out.push_back({s, line});
}

// Appends to block.items, so a second call on the same block would double its contents.
bool build_body(Parser& p, Block& block) {
    size_t i = 0;
    return build_items(p, block.body, i, block.items, 0);
}

bool expand_track(Parser& p, const Block& block, bool drum, Track& track) {
    Expansion x{p, track, drum, 0, 0, {}};
    int64_t length = DEFAULT_LENGTH;
    if (!expand(x, block.items, 0, length)) return false;
    // A track of rests alone has moved the clock and passes.
    if (x.now == 0) return p.fail(block.line, "track '" + block.name + "' is empty");
    for (Note& n : track.notes) {
        // Converted only now, because ties compare starts and lengths in ticks during expansion.
        n.start /= TICKS_PER_BEAT;
        n.length /= TICKS_PER_BEAT;
    }
    track.beats = static_cast<double>(x.now) / TICKS_PER_BEAT;
    return true;
}

}  // namespace vorlank::music
