// Reading the stage source format: the modders' line-based text compiled into a stage
// image, each problem named with its file and line, and a compiled image described the
// same way for the checker. The format is described in assets/stages/README.md.
#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

#include "stagefmt/stage_text.h"
#include "stagefmt/stage_text_words.h"

namespace vorlank {

using namespace stage_words;

namespace {

// Splits at whitespace as the stream's >> sees it, so runs of blanks and tabs count as one gap and
// a carriage return at the end of a line vanishes with them. A blank line gives an empty list,
// which compile_stage_text has to test before statement() reads word 0.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// Succeeds only when the whole word is one decimal number that fits 64 bits: "12" and "+12" pass,
// "12a", "+" and "" do not. It reports nothing itself, so callers also use it just to ask whether
// a word is a number or a name.
bool parse_integer(const std::string& word, int64_t& value) {
    const char* first = word.data();
    const char* last = first + word.size();
    // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over by hand.
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

// Everything the parser has gathered so far, with the rules that turn words into bytes.
struct Parser {
    std::string file;
    // Counts from 1 once reading starts. error() and add_event() both use it, so it must stand at
    // the line in question before either is called.
    int32_t line = 0;
    std::vector<std::string>* errors;
    CompiledStage* out;

    // The source line travels with the event, because finish() may reorder the list and can still
    // find problems long after the line was read.
    struct PendingEvent {
        StageEvent event;
        int32_t line;
        std::string table_name;  // formation events naming their table; resolved at the end
    };
    std::vector<PendingEvent> events;
    // An event stored past the used ones at a fixed index. It is held back until finish(), since
    // only then is the number of used events known.
    struct SpareEvent {
        int32_t index;
        StageEvent event;
        int32_t line;
    };
    std::vector<SpareEvent> spare_events;
    bool keep_order = false;

    std::map<std::string, int32_t> shape_by_name;
    std::map<std::string, int32_t> table_by_name;
    bool table_defined[FORMATION_TABLES] = {};
    // -1 means no table is open. While it is 0 or more, statement() hands every line to
    // table_line().
    int32_t open_table = -1;  // table whose block is being read
    int32_t open_table_entries = 0;
    bool open_table_spares = false;

    int32_t grid_cell_w = 0, grid_cell_h = 0, grid_x = 0, grid_y = 0, grid_row = 0;
    bool grid_set = false;
    std::map<char, int32_t> keys;

    void error(const std::string& message) { errors->push_back(file + ":" + std::to_string(line) + ": " + message); }

    // The base of the typed readers below. It reports the problem itself, so a caller that gets
    // false just returns and the user sees one message for that word. The value may already be
    // overwritten when the range test fails; the narrower readers therefore parse into a local and
    // leave their target alone on failure.
    bool integer(const std::string& word, int64_t low, int64_t high, const char* what, int64_t& value) {
        if (!parse_integer(word, value)) {
            error(std::string(what) + " must be a number, not \"" + word + "\"");
            return false;
        }
        if (value < low || value > high) {
            error(std::string(what) + " " + word + " is outside " + std::to_string(low) + ".." + std::to_string(high));
            return false;
        }
        return true;
    }
    bool int32(const std::string& word, const char* what, int32_t& value) {
        int64_t v;
        if (!integer(word, INT32_MIN, INT32_MAX, what, v)) return false;
        value = static_cast<int32_t>(v);
        return true;
    }
    bool int16(const std::string& word, const char* what, int16_t& value) {
        int64_t v;
        if (!integer(word, INT16_MIN, INT16_MAX, what, v)) return false;
        value = static_cast<int16_t>(v);
        return true;
    }
    bool byte(const std::string& word, const char* what, uint8_t& value) {
        int64_t v;
        if (!integer(word, 0, 255, what, v)) return false;
        value = static_cast<uint8_t>(v);
        return true;
    }
    // Signed counterpart of byte(): an event's parameter is stored as an int8_t, so -128..127 is
    // all that fits.
    bool param(const std::string& word, const char* what, int8_t& value) {
        int64_t v;
        if (!integer(word, INT8_MIN, INT8_MAX, what, v)) return false;
        value = static_cast<int8_t>(v);
        return true;
    }

    // The bounds count the keyword as well, while the message counts only what follows it: limits
    // of 4 and 7 are reported as "3 to 6 values". Callers rely on the lower bound before they
    // index into the words.
    bool words_count(const std::vector<std::string>& w, size_t low, size_t high) {
        if (w.size() >= low && w.size() <= high) return true;
        error("\"" + w[0] + "\" takes " +
              (low == high ? std::to_string(low - 1) : std::to_string(low - 1) + " to " + std::to_string(high - 1)) +
              " values, found " + std::to_string(w.size() - 1));
        return false;
    }

    // An object type: a number, a shape name (anchor slot 0) or shape:slot.
    bool object_type(const std::string& word, int8_t& type) {
        int64_t v;
        // A plain number is taken as it stands over the whole int8_t range, 0 and negatives
        // included. Only names go through the 1..127 test below, so a caller that needs a
        // placeable type must test numbers itself, as key() does.
        if (parse_integer(word, v)) return param(word, "object type", type);
        const size_t colon = word.find(':');
        const std::string name = word.substr(0, colon);
        int64_t slot = 0;
        if (colon != std::string::npos && !integer(word.substr(colon + 1), 0, TYPES_PER_SHAPE - 1, "anchor slot", slot))
            return false;
        const auto found = shape_by_name.find(name);
        if (found == shape_by_name.end()) {
            error("unknown shape \"" + name + "\"");
            return false;
        }
        // Shape index and anchor slot share one number, and map_row() divides by TYPES_PER_SHAPE
        // to get the shape back. Shape 0 with slot 0 comes out as 0 and is refused, so shape 0 can
        // be named only with a slot of 1 or more.
        const int32_t value = found->second * TYPES_PER_SHAPE + static_cast<int32_t>(slot);
        if (value < 1 || value > INT8_MAX) {
            error("object type " + word + " = " + std::to_string(value) + " cannot be placed (types are 1..127)");
            return false;
        }
        type = static_cast<int8_t>(value);
        return true;
    }

    // Optional trailing "unread A B" of an event line, starting at word index `at`.
    bool event_unread(const std::vector<std::string>& w, size_t at, StageEvent& event) {
        // The caller must have checked that there are at least `at` words; a different size then
        // means that w[at] exists. The counts between bare and complete, such as 5 or 6 words when
        // `at` is 4, get past words_count() and are caught here.
        if (w.size() == at) return true;
        if (w.size() != at + 3 || w[at] != "unread") {
            error("unexpected \"" + w[at] + "\" after the event (only \"unread A B\" may follow)");
            return false;
        }
        return byte(w[at + 1], "unread byte", event.unread[0]) && byte(w[at + 2], "unread byte", event.unread[1]);
    }

    bool position(const std::vector<std::string>& w, size_t at, StageEvent& event) {
        return int32(w[at], "x", event.x) && int32(w[at + 1], "y", event.y);
    }

    // Every used event passes through here, whichever statement made it. It copies the position
    // and unread bytes from `where`, adds kind and parameter, and stamps the current source line.
    // Nothing reaches the image until finish().
    void add_event(uint8_t kind, int8_t param_value, const StageEvent& where, const std::string& table_name = "") {
        StageEvent event = where;
        event.kind = kind;
        event.param = param_value;
        events.push_back({event, line, table_name});
    }

    // "DIR SPEED X Y" or "stop X Y" of both auto-scroll kinds.
    void auto_scroll(const std::vector<std::string>& w, uint8_t kind) {
        StageEvent event{};
        // "stop" has no speed, so its position begins one word earlier than in the moving form,
        // and it needs its own word counts.
        if (w.size() >= 2 && w[1] == "stop") {
            if (!words_count(w, 4, 7) || !position(w, 2, event) || !event_unread(w, 4, event)) return;
            add_event(kind, DIGIT_STOP, event);
            return;
        }
        if (!words_count(w, 5, 8)) return;
        int32_t direction;
        if (!value_of(DIRECTION_NAMES, w[1], direction)) {
            error("auto-scroll direction must be left, right, up, down or stop, not \"" + w[1] + "\"");
            return;
        }
        int32_t steps;
        if (!speed_steps(w[2], steps) || !position(w, 3, event) || !event_unread(w, 5, event)) return;
        // The parameter holds speed steps in the tens and the direction digit in the units. Moving
        // right (digit 1) at 0.6 is 3 steps, stored as 31. At 2.4 the 12 steps give at most 123,
        // which fits an int8_t; 2.6 would need 130 or more.
        if (steps * 10 + direction > INT8_MAX) {
            error("auto-scroll speed " + w[2] + " is too fast (at most 2.4)");
            return;
        }
        add_event(kind, static_cast<int8_t>(steps * 10 + direction), event);
    }

    // A speed written in pixels per frame, a multiple of 0.2 (for example 0.6 or 1).
    bool speed_steps(const std::string& word, int32_t& steps) {
        const size_t dot = word.find('.');
        int64_t whole = 0, tenth = 0;
        const std::string whole_part = word.substr(0, dot);
        const std::string tenth_part = dot == std::string::npos ? "0" : word.substr(dot + 1);
        if (!parse_integer(whole_part, whole) || whole < 0 || whole > 12 || tenth_part.size() != 1 ||
            !parse_integer(tenth_part, tenth) || tenth < 0) {
            error("speed must be like 0.6 (pixels per frame in steps of 0.2), not \"" + word + "\"");
            return false;
        }
        const int64_t tenths = whole * 10 + tenth;
        if (tenths % SPEED_TENTHS_PER_STEP != 0) {
            error("speed " + word + " is not a multiple of 0.2");
            return false;
        }
        steps = static_cast<int32_t>(tenths / SPEED_TENTHS_PER_STEP);
        return true;
    }

    void limit(const std::vector<std::string>& w) {
        if (!words_count(w, 6, 9)) return;
        const bool set = w[1] == "set";
        if (!set && w[1] != "clear") {
            error("limit must be \"set\" or \"clear\", not \"" + w[1] + "\"");
            return;
        }
        int32_t side;
        if (!value_of(SIDE_NAMES, w[2], side)) {
            error("limit side must be left, right, top or bottom, not \"" + w[2] + "\"");
            return;
        }
        const bool pending = w[3] == "pending";
        if (!pending && w[3] != "now") {
            error("limit timing must be \"now\" or \"pending\", not \"" + w[3] + "\"");
            return;
        }
        StageEvent event{};
        if (!position(w, 4, event) || !event_unread(w, 6, event)) return;
        // Three choices are packed into one parameter by adding them. "set" with "now" leaves the
        // bare side digit, while "clear" and "pending" each add their own offset on top of it.
        const int32_t value = (pending ? LIMIT_DEFERRED : 0) + (set ? 0 : LIMIT_CLEAR) + side;
        add_event(EVENT_SCROLL_LIMIT, static_cast<int8_t>(value), event);
    }

    void pan(const std::vector<std::string>& w) {
        if (!words_count(w, 5, 8)) return;
        int32_t tens, direction;
        if (!value_of(PAN_NAMES, w[1], tens)) {
            error("pan must be plain, after-wave or goal, not \"" + w[1] + "\"");
            return;
        }
        // "x" and "y" are stored as digits 1 and 3 and are tried before the direction names. The
        // digit goes in the units and the kind of pan in the tens, the same layout as the
        // auto-scroll parameter.
        if (w[2] == "x") direction = 1;
        else if (w[2] == "y") direction = 3;
        else if (!value_of(DIRECTION_NAMES, w[2], direction)) {
            error("pan axis must be x, y, left, right, up or down, not \"" + w[2] + "\"");
            return;
        }
        StageEvent event{};
        if (!position(w, 3, event) || !event_unread(w, 5, event)) return;
        add_event(EVENT_CAMERA_PAN, static_cast<int8_t>(tens * 10 + direction), event);
    }

    void shape(const std::vector<std::string>& w) {
        if (w.size() != 6 && w.size() != 9) {
            error("shape takes INDEX NAME HALF_W HALF_H and a piece name or U V W H");
            return;
        }
        int64_t index;
        if (!integer(w[1], 0, OBJECT_SHAPES - 1, "shape index", index)) return;
        int64_t dummy;
        // object_type() reads a number as a raw type and splits a word at ':', so a shape with
        // such a name could never be referred to.
        if (parse_integer(w[2], dummy) || w[2].find(':') != std::string::npos) {
            error("shape name \"" + w[2] + "\" must not be a number or contain ':'");
            return;
        }
        if (shape_by_name.count(w[2]) != 0) {
            error("shape name \"" + w[2] + "\" is used twice");
            return;
        }
        // The map is keyed by name, so finding a reused index takes a walk over its values.
        // Comparing the parsed numbers also catches the same index written differently, such as 5
        // and 05.
        for (const auto& [name, other] : shape_by_name)
            if (other == index) {
                error("shape " + w[1] + " is defined twice");
                return;
            }
        ObjectShape& s = out->data.object_shapes[index];
        if (!int16(w[3], "half width", s.half_width) || !int16(w[4], "half height", s.half_height)) return;
        if (w.size() == 6) {
            SheetPiece piece{};
            if (!find_sheet_piece(w[5], piece)) {
                error("unknown sheet piece \"" + w[5] + "\"");
                return;
            }
            s.sprite_u = piece.u;
            s.sprite_v = piece.v;
            s.sprite_w = piece.w;
            s.sprite_h = piece.h;
        } else if (!int16(w[5], "sprite u", s.sprite_u) || !int16(w[6], "sprite v", s.sprite_v) ||
                   !int16(w[7], "sprite w", s.sprite_w) || !int16(w[8], "sprite h", s.sprite_h)) {
            return;
        }
        // The name and the defined mark are set last. A line that failed above leaves the shape
        // unknown, and later lines that use its name are reported as well.
        shape_by_name[w[2]] = static_cast<int32_t>(index);
        out->shape_defined[index] = true;
    }

    void anchors(const std::vector<std::string>& w) {
        if (!words_count(w, 2 + TYPES_PER_SHAPE, 2 + TYPES_PER_SHAPE)) return;
        int64_t group;
        // The group may be given by number or by the name of a shape, and the shape line must come
        // first because names are looked up at once. The number is parsed again through integer()
        // only to get the range check and its message.
        if (parse_integer(w[1], group)) {
            if (!integer(w[1], 0, ANCHOR_GROUPS - 1, "anchor group", group)) return;
        } else {
            const auto found = shape_by_name.find(w[1]);
            if (found == shape_by_name.end() || found->second >= ANCHOR_GROUPS) {
                error("anchors need a shape 0..31 defined before, not \"" + w[1] + "\"");
                return;
            }
            group = found->second;
        }
        for (int32_t slot = 0; slot < TYPES_PER_SHAPE; ++slot) {
            int32_t code;
            const std::string& word = w[2 + slot];
            // A known anchor word wins; anything else must be a raw code. This leaves codes
            // without a name expressible.
            if (!value_of(ANCHOR_NAMES, word, code) && !int32(word, "anchor code", code)) return;
            out->data.object_anchors[group * TYPES_PER_SHAPE + slot] = code;
        }
    }

    void grid(const std::vector<std::string>& w) {
        if (!words_count(w, 5, 5)) return;
        int64_t cw, ch;
        if (!integer(w[1], 1, 4096, "cell width", cw) || !integer(w[2], 1, 4096, "cell height", ch) ||
            !int32(w[3], "grid x", grid_x) || !int32(w[4], "grid y", grid_y))
            return;
        grid_cell_w = static_cast<int32_t>(cw);
        grid_cell_h = static_cast<int32_t>(ch);
        // Each grid line starts a fresh map: the next map row becomes row 0 at the new origin. The
        // keys are kept, so several grids can share them.
        grid_row = 0;
        grid_set = true;
    }

    void key(const std::vector<std::string>& w) {
        if (!words_count(w, 3, 3)) return;
        if (w[1].size() != 1 || w[1][0] == '.') {
            error("a key is one character other than '.', not \"" + w[1] + "\"");
            return;
        }
        int8_t type;
        if (!object_type(w[2], type)) return;
        // object_type() lets plain numbers below 1 through. They must stop here, because map_row()
        // turns the stored type into an index into the shape array. The '.' refused above is the
        // empty cell of a map row.
        if (type < 1) {
            error("a key needs an object type 1..127, not " + w[2]);
            return;
        }
        keys[w[1][0]] = type;
    }

    void map_row(const std::vector<std::string>& w) {
        if (!grid_set) {
            error("a map row needs a grid line before it");
            return;
        }
        if (!words_count(w, 2, 2)) return;
        const std::string& row = w[1];
        for (size_t col = 0; col < row.size(); ++col) {
            if (row[col] == '.') continue;
            const auto found = keys.find(row[col]);
            if (found == keys.end()) {
                // An unknown character skips only its own cell, so one row can report several
                // problems and still counts as a row for those below it.
                error("map character '" + std::string(1, row[col]) + "' in column " + std::to_string(col + 1) +
                      " has no key");
                continue;
            }
            // The character marks the cell holding the sprite's top-left corner.
            const ObjectShape& s = out->data.object_shapes[found->second / TYPES_PER_SHAPE];
            StageEvent event{};
            // Half the sprite size moves the point from the corner to the centre. With 32-pixel
            // cells and a grid x of 100, column 3 and a sprite 128 wide give 100 + 96 + 64 = 260.
            // The 64-bit sums keep a far origin or a long row from overflowing before the range
            // test. The shape's size is read now, so its shape line must come before the map row.
            const int64_t x = grid_x + static_cast<int64_t>(col) * grid_cell_w + s.sprite_w / 2;
            const int64_t y = grid_y + static_cast<int64_t>(grid_row) * grid_cell_h + s.sprite_h / 2;
            if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
                error("map object in column " + std::to_string(col + 1) + " is out of range");
                continue;
            }
            event.x = static_cast<int32_t>(x);
            event.y = static_cast<int32_t>(y);
            add_event(EVENT_OBJECT, static_cast<int8_t>(found->second), event);
        }
        ++grid_row;
    }

    // A table line that fails skips its block, so that its lines raise no errors of their own.
    void table(const std::vector<std::string>& w) {
        // Set first and cleared only once the line is accepted, so each early return leaves the
        // skipping on. statement() then swallows lines up to and including "end".
        skipping_table = true;
        if (!words_count(w, 2, 3)) return;
        int64_t index;
        if (!integer(w[1], 0, FORMATION_TABLES - 1, "table", index)) return;
        if (table_defined[index]) {
            error("table " + w[1] + " is defined twice");
            return;
        }
        if (w.size() == 3) {
            int64_t dummy;
            // formation() takes a number as the parameter itself, so a table with a numeric name
            // could not be reached by that name.
            if (parse_integer(w[2], dummy) || table_by_name.count(w[2]) != 0) {
                error("table name \"" + w[2] + "\" must be new and not a number");
                return;
            }
            table_by_name[w[2]] = static_cast<int32_t>(index);
        }
        skipping_table = false;
        table_defined[index] = true;
        open_table = static_cast<int32_t>(index);
        open_table_entries = 0;
        open_table_spares = false;
        // Kept for finish(), which points at this line when the block never ends.
        out->table_lines[index] = line;
    }

    bool enemy_type(const std::string& word, int16_t& type) {
        // A result of 0 counts as "no such name" and falls through to the numeric form. Table
        // entries can hold the full int16_t range; simple_event() narrows the type further for
        // events.
        if (const int32_t named = enemy_type_named(word)) {
            type = static_cast<int16_t>(named);
            return true;
        }
        int64_t v;
        if (!parse_integer(word, v)) {
            error("unknown enemy \"" + word + "\"");
            return false;
        }
        return int16(word, "enemy type", type);
    }

    void table_line(const std::vector<std::string>& w) {
        const int32_t t = open_table;
        if (w[0] == "end") {
            if (!words_count(w, 1, 1)) return;
            // Only real entries are counted. Spare entries stay in the table's array just past
            // this count.
            out->data.formation_entry_counts[t] = open_table_entries;
            open_table = -1;
        } else if (w[0] == "quota") {
            if (words_count(w, 2, 2)) int32(w[1], "quota", out->data.formation_quotas[t]);
        } else if (w[0] == "par") {
            if (words_count(w, 2, 2)) int32(w[1], "par", out->data.formation_pars[t]);
        } else if (w[0] == "entry" || w[0] == "spare") {
            const bool spare = w[0] == "spare";
            if (w.size() < 5) {
                error(w[0] + " takes DELAY ENEMY CELL_X CELL_Y and flags");
                return;
            }
            // Spares are stored directly behind the entries, so an entry added after one would
            // land on its slot.
            if (!spare && open_table_spares) {
                error("entries must come before the spare entries");
                return;
            }
            // With 10 entries and 2 spares already read, the next spare goes to index 12. Entries
            // and spares share the one array, so both count towards its limit.
            const int32_t index = open_table_entries + (spare ? spare_count : 0);
            if (index >= FORMATION_ENTRIES) {
                error("a table holds at most 64 entries");
                return;
            }
            FormationEntry& e = out->data.formation_entries[t][index];
            if (!int16(w[1], "delay", e.delay) || !enemy_type(w[2], e.enemy_type) || !int16(w[3], "cell x", e.cell_x) ||
                !int16(w[4], "cell y", e.cell_y))
                return;
            // Named flags and raw numbers can be mixed freely. They are joined with OR, so naming
            // a flag twice changes nothing.
            int32_t flags = 0;
            for (size_t i = 5; i < w.size(); ++i) {
                int32_t bit;
                if (value_of(FLAG_NAMES, w[i], bit)) {
                    flags |= bit;
                    continue;
                }
                int16_t raw;
                if (!int16(w[i], "flag", raw)) return;
                flags |= raw;
            }
            e.flags = static_cast<int16_t>(flags);
            if (spare) {
                open_table_spares = true;
                ++spare_count;
            } else {
                ++open_table_entries;
            }
        } else {
            error("\"" + w[0] + "\" is not allowed inside a table (quota, par, entry, spare, end)");
        }
    }
    // Spares read so far in the open table. table() does not clear it; statement() does so just
    // before calling table().
    int32_t spare_count = 0;
    bool skipping_table = false;

    void formation(const std::vector<std::string>& w) {
        if (!words_count(w, 4, 7)) return;
        StageEvent event{};
        if (!position(w, 2, event) || !event_unread(w, 4, event)) return;
        int64_t v;
        if (parse_integer(w[1], v)) {
            int8_t type;
            if (param(w[1], "formation type", type)) add_event(EVENT_FORMATION, type, event);
        } else {
            // The table may be defined further down, so only its name is stored. The 0 is a
            // placeholder that finish() replaces with the table's index.
            add_event(EVENT_FORMATION, 0, event, w[1]);
        }
    }

    void simple_event(const std::vector<std::string>& w, uint8_t kind) {
        if (!words_count(w, 4, 7)) return;
        StageEvent event{};
        if (!position(w, 2, event) || !event_unread(w, 4, event)) return;
        int8_t type;
        if (kind == EVENT_OBJECT) {
            if (!object_type(w[1], type)) return;
        } else {
            int16_t enemy;
            if (!enemy_type(w[1], enemy)) return;
            // enemy_type() accepts any int16_t, but an event's parameter has only 8 bits; without
            // this test the cast below would change the type.
            if (enemy < INT8_MIN || enemy > INT8_MAX) {
                error("enemy type " + w[1] + " is outside -128..127");
                return;
            }
            type = static_cast<int8_t>(enemy);
        }
        add_event(kind, type, event);
    }

    void raw_event(const std::vector<std::string>& w) {
        if (!words_count(w, 5, 8)) return;
        StageEvent event{};
        uint8_t kind;
        int8_t value;
        if (!byte(w[1], "event kind", kind) || !position(w, 2, event) || !param(w[4], "param", value) ||
            !event_unread(w, 5, event))
            return;
        add_event(kind, value, event);
    }

    // The words run INDEX X Y KIND PARAM A B, so the kind comes after the position here, unlike in
    // raw_event(), and both unread bytes are required.
    void spare_event(const std::vector<std::string>& w) {
        if (!words_count(w, 8, 8)) return;
        int64_t index;
        StageEvent event{};
        if (!integer(w[1], 0, STAGE_EVENTS - 1, "event index", index) || !position(w, 2, event) ||
            !byte(w[4], "event kind", event.kind) || !param(w[5], "param", event.param) ||
            !byte(w[6], "unread byte", event.unread[0]) || !byte(w[7], "unread byte", event.unread[1]))
            return;
        spare_events.push_back({static_cast<int32_t>(index), event, line});
    }

    void header(const std::vector<std::string>& w, int32_t& field, const char* what) {
        if (words_count(w, 2, 2)) int32(w[1], what, field);
    }

    void statement(const std::vector<std::string>& w) {
        const std::string& k = w[0];
        // An open table is asked before any keyword, so a stage statement inside a block is
        // reported by table_line() rather than carried out. Skipping comes next and drops its
        // lines silently.
        if (open_table >= 0) return table_line(w);
        if (skipping_table) {
            skipping_table = k != "end";
            return;
        }
        if (k == "sheet") {
            int64_t v;
            if (words_count(w, 2, 2) && integer(w[1], 0, OBJECT_TEXTURE_SET_MAX, "sheet", v))
                out->data.object_texture_set = static_cast<int32_t>(v);
        } else if (k == "background") header(w, out->data.background_style, "background");
        else if (k == "music") header(w, out->data.music_number, "music");
        else if (k == "time") header(w, out->data.time_limit, "time");
        else if (k == "unread") {
            if (words_count(w, 5, 5))
                for (int32_t i = 0; i < 4; ++i) byte(w[1 + i], "unread byte", out->data.unread[i]);
        } else if (k == "keep-order") {
            if (words_count(w, 1, 1)) keep_order = true;
        } else if (k == "shape") shape(w);
        else if (k == "anchors") anchors(w);
        else if (k == "grid") grid(w);
        else if (k == "key") key(w);
        else if (k == "map") map_row(w);
        else if (k == "object") simple_event(w, EVENT_OBJECT);
        else if (k == "enemy") simple_event(w, EVENT_ENEMY);
        else if (k == "formation") formation(w);
        else if (k == "limit") limit(w);
        else if (k == "autoscroll") auto_scroll(w, EVENT_AUTO_SCROLL);
        else if (k == "autoscroll-here") auto_scroll(w, EVENT_AUTO_SCROLL_HERE);
        else if (k == "pan") pan(w);
        else if (k == "event") raw_event(w);
        else if (k == "spare-event") spare_event(w);
        else if (k == "table") {
            spare_count = 0;
            table(w);
        } else error("unknown statement \"" + k + "\"");
    }

    // Resolves table names, orders the events and writes them into the image.
    void finish() {
        if (open_table >= 0) {
            // error() uses the current line, which is past the end of the text by now, so it is
            // moved back to where the table began.
            line = out->table_lines[open_table];
            error("table " + std::to_string(open_table) + " has no \"end\"");
        }
        for (PendingEvent& p : events) {
            if (p.table_name.empty()) continue;
            const auto found = table_by_name.find(p.table_name);
            if (found == table_by_name.end()) {
                errors->push_back(file + ":" + std::to_string(p.line) + ": unknown table \"" + p.table_name + "\"");
                continue;
            }
            p.event.param = static_cast<int8_t>(found->second);
        }
        // Must come before the copy below, since the image's event array has room for STAGE_EVENTS
        // and no more.
        if (events.size() > static_cast<size_t>(STAGE_EVENTS)) {
            errors->push_back(file + ": " + std::to_string(events.size()) + " events, a stage holds at most 1024");
            return;
        }
        // Sorting by x lets the source group its events freely, by map or by kind. The sort is
        // stable, so events at the same x keep their source order: x values 300, 100, 100 become
        // the second, third and first event. "keep-order" turns this off for stages whose order is
        // not by x.
        if (!keep_order)
            std::stable_sort(events.begin(), events.end(),
                             [](const PendingEvent& a, const PendingEvent& b) { return a.event.x < b.event.x; });
        StageData& data = out->data;
        data.event_count = static_cast<int32_t>(events.size());
        // Sized for every slot rather than for the used events, so any event index can be looked
        // up. Unused and spare slots keep 0.
        out->event_lines.assign(STAGE_EVENTS, 0);
        for (size_t i = 0; i < events.size(); ++i) {
            data.events[i] = events[i].event;
            out->event_lines[i] = events[i].line;
        }
        for (const SpareEvent& s : spare_events) {
            // With 40 used events the indexes 0 to 39 are taken, and 40 is the first a spare may
            // have. When two spares name the same index, the later one wins.
            if (s.index < data.event_count) {
                errors->push_back(file + ":" + std::to_string(s.line) + ": spare event " + std::to_string(s.index) +
                                  " lies inside the " + std::to_string(data.event_count) + " used events");
                continue;
            }
            data.events[s.index] = s.event;
        }
    }
};

}  // namespace

// Starts from a cleared result, feeds the text line by line to the parser, then lets it finish. A
// bad line does not stop the reading, so one run lists problems from the whole text; on failure
// `out` may be partly filled.
bool compile_stage_text(const std::string& text, const std::string& file, CompiledStage& out,
                        std::vector<std::string>& errors) {
    out = CompiledStage{};
    out.table_lines.assign(FORMATION_TABLES, 0);
    out.event_lines.assign(STAGE_EVENTS, 0);
    // Messages are appended, so success means that none were added here, not that the list is
    // empty.
    const size_t errors_before = errors.size();
    Parser parser;
    parser.file = file;
    parser.errors = &errors;
    parser.out = &out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        ++parser.line;
        const size_t hash = line.find('#');
        // A '#' anywhere cuts off the rest of the line, map rows included, so it can never serve
        // as a map key.
        if (hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> words = split_words(line);
        if (!words.empty()) parser.statement(words);
    }
    parser.finish();
    return errors.size() == errors_before;
}

void describe_binary_stage(const StageData& data, CompiledStage& out) {
    out.data = data;
    out.event_lines.assign(STAGE_EVENTS, 0);
    out.table_lines.assign(FORMATION_TABLES, 0);
    for (int32_t i = 0; i < OBJECT_SHAPES; ++i) {
        const ObjectShape& s = data.object_shapes[i];
        // An image does not say which shapes were meant, so any non-zero field counts as a
        // definition. A shape line in source text marks its shape as defined even when all its
        // values are zero.
        out.shape_defined[i] = s.half_width != 0 || s.half_height != 0 || s.sprite_u != 0 || s.sprite_v != 0 ||
                               s.sprite_w != 0 || s.sprite_h != 0;
    }
}

bool find_sheet_piece(const std::string& name, SheetPiece& piece) {
    // The suffix is cut off, the base name looked up and the rectangle moved down one sheet side:
    // "ground/2" finds "ground" at v 0 and returns v 256. The name inside the result stays the
    // plain "ground". `piece` is left untouched when nothing matches.
    const bool second = name.size() > 2 && name.compare(name.size() - 2, 2, "/2") == 0;
    const std::string base = second ? name.substr(0, name.size() - 2) : name;
    for (const SheetPiece& p : SHEET_PIECES)
        if (base == p.name) {
            piece = p;
            if (second) piece.v = static_cast<int16_t>(piece.v + SECOND_FAMILY_V);
            return true;
        }
    return false;
}

}  // namespace vorlank
