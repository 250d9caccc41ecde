// Writing the stage source format: any valid stage image as text that compiles back to the
// same bytes, in the readable form wherever one gives an event's bytes and the raw form
// for anything else.
#include <algorithm>
#include <sstream>

#include "stagefmt/stage_text.h"
#include "stagefmt/stage_text_words.h"

namespace vorlank {

using namespace stage_words;

namespace {

// Ends every readable event line with x and y, and adds the two unread bytes only when at least
// one is nonzero. Both are then written, so a lone nonzero second value keeps its position.
std::string event_tail(const StageEvent& e) {
    std::string tail = " " + std::to_string(e.x) + " " + std::to_string(e.y);
    if (e.unread[0] != 0 || e.unread[1] != 0)
        tail += " unread " + std::to_string(e.unread[0]) + " " + std::to_string(e.unread[1]);
    return tail;
}

// Works in whole tenths, so no floating-point rounding reaches the text: 7 steps are 14 tenths,
// written "1.4". Steps must not be negative, since the remainder would then carry its own minus
// sign; event_text turns negative params away before calling this.
std::string speed_text(int32_t steps) {
    const int32_t tenths = steps * SPEED_TENTHS_PER_STEP;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// The readable form of an event, or the raw form when no readable one gives its bytes.
std::string event_text(const StageEvent& e, const CompiledStage& described) {
    const int32_t p = e.param;
    const int32_t digit = p % 10, tens = p / 10;
    switch (e.kind) {
        case EVENT_OBJECT:
            if (p >= 1 && described.shape_defined[p / TYPES_PER_SHAPE])
                return "object s" + std::to_string(p / TYPES_PER_SHAPE) + ":" + std::to_string(p % TYPES_PER_SHAPE) +
                       event_tail(e);
            return "object " + std::to_string(p) + event_tail(e);
        case EVENT_ENEMY: {
            const char* name = enemy_type_name(p);
            return std::string("enemy ") + (name ? name : std::to_string(p)) + event_tail(e);
        }
        case EVENT_FORMATION: return "formation " + std::to_string(p) + event_tail(e);
        case EVENT_SCROLL_LIMIT: {
            const int32_t selector = p % LIMIT_DEFERRED, deferral = p / LIMIT_DEFERRED;
            // Each break in this switch leads to the raw form below. Here it also keeps the index
            // into SIDE_NAMES from going negative. Param 26 passes, with selector 6 and deferral
            // 1, and reads "limit clear top pending".
            if (p < 0 || deferral > 1 || selector > 7) break;
            return std::string("limit ") + (selector < LIMIT_CLEAR ? "set " : "clear ") +
                   SIDE_NAMES[selector % LIMIT_CLEAR].name + (deferral ? " pending" : " now") + event_tail(e);
        }
        case EVENT_AUTO_SCROLL:
        case EVENT_AUTO_SCROLL_HERE: {
            const std::string word = e.kind == EVENT_AUTO_SCROLL ? "autoscroll" : "autoscroll-here";
            // Has to come before the digit check, which would send 9 to the raw form. Only exactly
            // 9 is a stop; 19 has the same last digit but stays raw.
            if (p == DIGIT_STOP) return word + " stop" + event_tail(e);
            if (p < 0 || digit > 3) break;
            // Param 31 gives direction 1 and three speed steps, so "right 0.6". Indexing by digit
            // relies on DIRECTION_NAMES being listed in the order of its values, as SIDE_NAMES and
            // PAN_NAMES must be too.
            return word + " " + DIRECTION_NAMES[digit].name + " " + speed_text(tens) + event_tail(e);
        }
        case EVENT_CAMERA_PAN:
            if (p < 0 || digit > 3 || tens > PAN_GOAL_TENS) break;
            return std::string("pan ") + PAN_NAMES[tens].name + " " + DIRECTION_NAMES[digit].name + event_tail(e);
        default: break;
    }
    // The raw form puts x and y before the param, unlike the readable forms, so event_tail can't
    // be used here.
    std::string raw = "event " + std::to_string(e.kind) + " " + std::to_string(e.x) + " " + std::to_string(e.y) + " " +
                      std::to_string(p);
    if (e.unread[0] != 0 || e.unread[1] != 0)
        raw += " unread " + std::to_string(e.unread[0]) + " " + std::to_string(e.unread[1]);
    return raw;
}

std::string flags_text(int32_t flags) {
    const int32_t known = ENTRY_FACING_MASK | ENTRY_LEADER | ENTRY_FOLLOWER;
    // Words are used only if they account for every bit. A negative value, a bit outside the known
    // set, or a facing that fills the whole mask is written as one number instead.
    if (flags < 0 || (flags & ~known) != 0 || (flags & ENTRY_FACING_MASK) == ENTRY_FACING_MASK)
        return " " + std::to_string(flags);
    std::string text = std::string(" ") + name_of(FLAG_NAMES, flags & ENTRY_FACING_MASK);
    if (flags & ENTRY_LEADER) text += " leader";
    if (flags & ENTRY_FOLLOWER) text += " follower";
    return text;
}

std::string entry_text(const char* word, const FormationEntry& e) {
    const char* name = enemy_type_name(e.enemy_type);
    return std::string("  ") + word + " " + std::to_string(e.delay) + " " +
           (name ? name : std::to_string(e.enemy_type)) + " " + std::to_string(e.cell_x) + " " +
           std::to_string(e.cell_y) + flags_text(e.flags) + "\n";
}

bool entry_is_zero(const FormationEntry& e) {
    return e.delay == 0 && e.enemy_type == 0 && e.cell_x == 0 && e.cell_y == 0 && e.flags == 0;
}

bool events_sorted(const StageData& data) {
    // Equal x values count as sorted; only a drop from one event to the next makes this false.
    for (int32_t i = 1; i < data.event_count; ++i)
        if (data.events[i].x < data.events[i - 1].x) return false;
    return true;
}

}  // namespace

std::string decompile_stage(const StageData& data) {
    CompiledStage described;
    // Must run before any shape or event is written: shape_defined decides both which shape lines
    // appear and whether event_text may refer to a shape by name.
    describe_binary_stage(data, described);
    std::ostringstream out;
    out << "# decompiled stage\n";
    out << "sheet " << data.object_texture_set << "\nbackground " << data.background_style << "\nmusic "
        << data.music_number << "\ntime " << data.time_limit << "\n";
    if (data.unread[0] || data.unread[1] || data.unread[2] || data.unread[3])
        out << "unread " << int(data.unread[0]) << " " << int(data.unread[1]) << " " << int(data.unread[2]) << " "
            << int(data.unread[3]) << "\n";
    if (!events_sorted(data)) out << "keep-order\n";

    out << "\n";
    for (int32_t i = 0; i < OBJECT_SHAPES; ++i) {
        if (!described.shape_defined[i]) continue;
        const ObjectShape& s = data.object_shapes[i];
        out << "shape " << i << " s" << i << " " << s.half_width << " " << s.half_height;
        const std::string piece = sheet_piece_name(s.sprite_u, s.sprite_v, s.sprite_w, s.sprite_h);
        if (!piece.empty()) out << " " << piece << "\n";
        else out << " " << s.sprite_u << " " << s.sprite_v << " " << s.sprite_w << " " << s.sprite_h << "\n";
    }
    for (int32_t g = 0; g < ANCHOR_GROUPS; ++g) {
        const int32_t* codes = data.object_anchors + g * TYPES_PER_SHAPE;
        // A group is left out only when all eight codes are zero. With one nonzero code all eight
        // are written, zeros as "centre", because a code's place in the line is its slot.
        if (std::all_of(codes, codes + TYPES_PER_SHAPE, [](int32_t c) { return c == 0; })) continue;
        out << "anchors " << g;
        for (int32_t slot = 0; slot < TYPES_PER_SHAPE; ++slot) {
            const char* name = name_of(ANCHOR_NAMES, codes[slot]);
            out << " " << (name ? name : std::to_string(codes[slot]));
        }
        out << "\n";
    }

    for (int32_t t = 0; t < FORMATION_TABLES; ++t) {
        const FormationEntry* entries = data.formation_entries[t];
        // Ends up one past the last nonzero entry, looking beyond the count as well. With a count
        // of 3 and data last seen at index 5 it becomes 6, and entries 3 to 5 are written as
        // spares, including zero ones between them that hold the later positions.
        int32_t last = FORMATION_ENTRIES;
        while (last > 0 && entry_is_zero(entries[last - 1])) --last;
        const int32_t count = data.formation_entry_counts[t];
        // The count is tested as well as last, because a table may count entries that are all zero
        // and must still be written.
        if (count == 0 && last == 0 && data.formation_quotas[t] == 0 && data.formation_pars[t] == 0) continue;
        out << "\ntable " << t << "\n  quota " << data.formation_quotas[t] << "\n  par " << data.formation_pars[t]
            << "\n";
        for (int32_t i = 0; i < count; ++i) out << entry_text("entry", entries[i]);
        for (int32_t i = count; i < last; ++i) out << entry_text("spare", entries[i]);
        out << "end\n";
    }

    out << "\n";
    for (int32_t i = 0; i < data.event_count; ++i) out << event_text(data.events[i], described) << "\n";
    for (int32_t i = data.event_count; i < STAGE_EVENTS; ++i) {
        const StageEvent& e = data.events[i];
        // Slots past the event count can still hold bytes. Zero ones are skipped, so each line
        // that is written carries its slot index, which can't be worked out by counting lines.
        if (e.x == 0 && e.y == 0 && e.kind == 0 && e.param == 0 && e.unread[0] == 0 && e.unread[1] == 0) continue;
        out << "spare-event " << i << " " << e.x << " " << e.y << " " << int(e.kind) << " " << int(e.param) << " "
            << int(e.unread[0]) << " " << int(e.unread[1]) << "\n";
    }
    return out.str();
}

// Null means the type has no known row; event_text and entry_text then write the number. The row
// is looked up only after the check passes.
const char* enemy_type_name(int32_t type) { return enemy_type_known(type) ? enemy_type_row(type).name : nullptr; }

std::string printable(const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and the shift below would
        // index outside HEX. As unsigned, 0x9C gives "\x9C". Newlines pass through unchanged,
        // while a tab becomes "\x09".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\n') {
            out += c;
        } else {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
        }
    }
    return out;
}

std::string sheet_piece_name(int16_t u, int16_t v, int16_t w, int16_t h) {
    for (const SheetPiece& p : SHEET_PIECES) {
        if (p.u != u || p.w != w || p.h != h) continue;
        if (p.v == v) return p.name;
        if (p.v + SECOND_FAMILY_V == v) return std::string(p.name) + "/2";
    }
    return "";
}

}  // namespace vorlank
