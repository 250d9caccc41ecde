// The stage survey and the stage report built on it.
#include "stagefmt/stage_survey.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/formations.h"
#include "world/stage/script.h"
#include "world/stage/stage_objects.h"

namespace vorlank {

namespace {

// Type 0 and types above 127 place nothing. Dividing by TYPES_PER_SHAPE maps the rest to shapes 0
// to 15, so types 8 to 15 share shape 1 while each type keeps its own anchor.
constexpr int32_t MAX_OBJECT_TYPE = 127;
constexpr int32_t TYPES_PER_SHAPE = 8;
// A limit's param is its selector (0 left, 1 right, 2 top, 3 bottom) plus 20 when the limit is
// pending: 1 is a right limit set at once, 21 a pending one.
constexpr int32_t LIMIT_DEFERRED = 20;
constexpr double HALF_VIEW_W = 160, HALF_VIEW_H = 120;
constexpr double VIEW_H = 2 * HALF_VIEW_H;
constexpr double CAMERA_START_X = 160;
constexpr double PLAYER_TOP_SPEED = 2.4;
constexpr double FPS = 60;
// The player is lost 140 px below the view centre, its feet 12 px below its own.
constexpr double STANDING_BELOW_BOTTOM = 140 - HALF_VIEW_H + 12;
constexpr double COLUMN = 4;        // the report looks at the ground in 4-px columns
constexpr double LOW_CEILING = 64;  // a roof this close over a floor makes a low passage
constexpr double LOW_PASSAGE_MIN = 96;
constexpr double PIT_MIN = 16;
constexpr double ARENA_WIDTH_MAX = 960;
// Limits on the step from one platform's centre to the next and on the rise between their tops.
// Only objects at most 32 px thick count as steps, which keeps ground blocks out.
constexpr double STAIR_STEP_X = 160, STAIR_RISE_MIN = 16, STAIR_RISE_MAX = 80, STAIR_HALF_H_MAX = 16;
constexpr int32_t STAIRS_MIN = 3;
constexpr size_t HEIGHTS_SHOWN = 8;
// Columns are surveyed from x 0 to here at most: twice the widest stage the preview draws.
constexpr double SURVEYED_MAX = 32768;

struct Range {
    double from, to;
};

// Runs of columns for which `inside` holds, at least `min_width` wide.
template <typename Test>
std::vector<Range> column_runs(double from, double to, double min_width, Test inside) {
    // Each column is tested at its centre but a run is recorded by column edges. From 0, a test
    // that holds at centres 42 to 58 gives the run 40-60, 20 px wide.
    std::vector<Range> runs;
    double start = 0;
    bool open = false;
    for (double x = from; x <= to; x += COLUMN) {
        const bool in = inside(x + COLUMN / 2);
        if (in && !open) start = x;
        // A run that is too narrow is dropped here without a trace. `open` still follows `in`, so
        // the next run starts afresh.
        if (!in && open && x - start >= min_width) runs.push_back({start, x});
        open = in;
    }
    // A run that reaches the end has seen no failing column to close it, so it is closed at `to`.
    if (open && to - start >= min_width) runs.push_back({start, to});
    return runs;
}

std::string ranges_text(const std::vector<Range>& ranges) {
    std::string text;
    for (const Range& r : ranges) text += (text.empty() ? "x " : ", ") + fixed(r.from) + "-" + fixed(r.to);
    return text.empty() ? "none" : text;
}

// The limits set by the events left of `now_x` (set at once) or of `pending_x` (pending).
Limits limits_before(const StageData& data, int64_t now_x, int64_t pending_x) {
    Limits limits;
    // The whole script is walked in event order and later writes replace earlier ones, so when
    // several limits qualify for a side, the last in the script wins, not the one furthest right.
    for (int32_t i = 0; i < data.event_count; ++i) {
        const StageEvent& e = data.events[i];
        if (e.kind != EVENT_SCROLL_LIMIT || e.param < 0) continue;
        // Param 23 gives selector 3 and deferral 1, a pending bottom limit, which is compared with
        // `pending_x` below. An event exactly at the bound does not count yet.
        const int32_t selector = e.param % LIMIT_DEFERRED, deferral = e.param / LIMIT_DEFERRED;
        if (selector > 3 || deferral > 1 || e.x >= (deferral == 1 ? pending_x : now_x)) continue;
        // The order must match the selectors. The first two sides take the event's x, the last two
        // its y. Callers read a negative side as no limit.
        int32_t* sides[] = {&limits.left, &limits.right, &limits.top, &limits.bottom};
        *sides[selector] = selector < 2 ? e.x : e.y;
    }
    return limits;
}

// Measurements of one stage, taken once in the constructor and then read by the report functions.
// It keeps a reference to the stage data, which must outlive it, and its methods hand out pointers
// into `objects`, so that vector must not change afterwards.
struct Survey {
    const StageData& data;
    std::vector<PlacedObject> objects;
    std::vector<ScrollSection> scrolls;
    // Index into the events, or -1 when the script has no goal pan.
    int32_t goal_event = -1;
    double length = 0;  // to the last right limit, else a screen past the goal
    double extent = 0;  // to the right end of the last object, if that is further
    std::vector<Range> pits;

    // The order matters: `length` comes from the events, `extent` builds on it and on the objects,
    // and the pits come last because their search runs to the final `extent`.
    explicit Survey(const StageData& d) : data(d), objects(placed_objects(d)), scrolls(scroll_sections(d)) {
        for (int32_t i = 0; i < d.event_count; ++i) {
            const StageEvent& e = d.events[i];
            // Any pan param from 20 to 29 marks the goal; with several, the last in the script is
            // kept.
            if (e.kind == EVENT_CAMERA_PAN && e.param / 10 == 2) goal_event = i;
            if (e.kind == EVENT_SCROLL_LIMIT && e.param >= 0 && e.param % LIMIT_DEFERRED == 1)
                length = std::max(length, static_cast<double>(e.x));
        }
        // Used only when no right limit gave a length. A goal pan at x 5000 makes the stage 5160
        // px long, the right edge of a view centred on the goal.
        if (length == 0 && goal_event >= 0) length = d.events[goal_event].x + HALF_VIEW_W;
        extent = length;
        for (const PlacedObject& o : objects) extent = std::max(extent, o.x + o.half_width);
        // With neither a right limit nor a goal, the end of the last object is the length. This
        // runs before the clamp below, so the reported length is not cut to SURVEYED_MAX.
        if (length == 0) length = extent;
        extent = std::min(extent, SURVEYED_MAX);
        pits = column_runs(0, extent, PIT_MIN, [&](double x) { return pit(x); });
    }

    // The edges are excluded: an object at x 100 with half width 16 covers columns between 84 and
    // 116. An object without width covers none.
    bool spans(const PlacedObject& o, double x) const { return o.half_width > 0 && std::abs(o.x - x) < o.half_width; }

    // The objects in the column at x.
    std::vector<const PlacedObject*> column(double x) const {
        std::vector<const PlacedObject*> in;
        for (const PlacedObject& o : objects)
            if (spans(o, x)) in.push_back(&o);
        return in;
    }

    // A top surface that nothing solid sits on, among the objects of one column.
    static bool free_top(const PlacedObject& o, const std::vector<const PlacedObject*>& column) {
        // An object without height has no surface to stand on.
        if (o.half_height <= 0) return false;
        // y grows downwards, so a smaller top is higher. Over a block with its top at 200, a box
        // from 168 to 200 hides that top, while a roof whose bottom is at 150 leaves it free. Two
        // objects with equal tops do not hide each other.
        for (const PlacedObject* other : column)
            if (other != &o && other->top() < o.top() && other->bottom() >= o.top()) return false;
        return true;
    }

    // The limits over a player in the column at x. A limit set at once holds as soon as
    // its event has run, 256 px ahead of the view's centre; a pending one only from its
    // own x on: before that the view has not passed it in normal play (a pending bottom
    // limit over a stair is reached by climbing, not by walking the floor beneath).
    Limits column_limits(double x) const {
        // For the column at 1002 this counts limits set at once up to x 1257 and pending ones up
        // to x 1001, since the bounds themselves are excluded.
        const int64_t column = static_cast<int64_t>(x);
        return limits_before(data, column + SCRIPT_LOOKAHEAD, column);
    }

    // Ground is a top a player can stand on without being lost: above the line where a
    // fall ends the run, and low enough under the top limit for the player's body, which
    // the view keeps below its top edge (a roof at the top of the view is no floor).
    bool pit(double x) const {
        const Limits limits = column_limits(x);
        // STANDING_BELOW_BOTTOM works out at 32, so with a bottom limit at 480 a top at 512 is
        // still ground and one at 513 is not. The huge values stand for no bound on that side.
        const double lowest = limits.bottom >= 0 ? limits.bottom + STANDING_BELOW_BOTTOM : 1e18;
        const double highest = limits.top >= 0 ? limits.top + PLAYER_HALF_HEIGHT : -1e18;
        // One top within the band is enough to make the column ground. Tops covered by another
        // object count here too, unlike in the height table.
        for (const PlacedObject* o : column(x))
            if (o->top() <= lowest && o->top() >= highest) return false;
        return true;
    }

    // True when some free floor has an underside at most LOW_CEILING above it. A floor at 200
    // under a roof ending at 140 leaves 60 px and counts; a roof ending at 130 leaves 70 and does
    // not. A block resting on the floor makes no passage, because free_top then rejects the floor.
    bool low_passage(double x) const {
        const std::vector<const PlacedObject*> in = column(x);
        for (const PlacedObject* floor : in) {
            if (!free_top(*floor, in)) continue;
            for (const PlacedObject* roof : in)
                if (roof->bottom() <= floor->top() && floor->top() - roof->bottom() <= LOW_CEILING) return true;
        }
        return false;
    }
};

// Adds up walkable top by height, column by column, then lists the pits the survey has already
// found.
void report_ground(std::ostringstream& out, const Survey& s) {
    std::map<int32_t, double> widths;  // free tops by height
    for (double x = 0; x < s.extent; x += COLUMN) {
        // A column adds 4 px for each free top in it, so a platform above a floor adds to both
        // heights. Tops are rounded to whole px, which lets neighbouring pieces of one height add
        // up.
        const std::vector<const PlacedObject*> in = s.column(x + COLUMN / 2);
        for (const PlacedObject* o : in)
            if (Survey::free_top(*o, in)) widths[static_cast<int32_t>(std::lround(o->top()))] += COLUMN;
    }
    std::vector<std::pair<int32_t, double>> heights(widths.begin(), widths.end());
    // Widest first. The map hands the heights over in rising y, and the stable sort keeps that
    // order between equal widths.
    std::stable_sort(heights.begin(), heights.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    out << "  ground heights (top y: px of walkable top):";
    for (size_t i = 0; i < heights.size() && i < HEIGHTS_SHOWN; ++i)
        out << (i ? "," : "") << " y " << heights[i].first << ": " << fixed(heights[i].second);
    if (heights.size() > HEIGHTS_SHOWN) out << ", and " << heights.size() - HEIGHTS_SHOWN << " more";
    // The map is ordered by y, so its ends are the highest and lowest ground. Both are read only
    // when it holds something.
    if (!widths.empty())
        out << "\n  ground spans y " << widths.begin()->first << " to " << widths.rbegin()->first << " ("
            << widths.rbegin()->first - widths.begin()->first << " px)";
    out << "\n";
    const std::vector<Range>& pits = s.pits;
    double total = 0;
    for (const Range& r : pits) total += r.to - r.from;
    out << "  pits (no ground above the line where a fall is lost): " << ranges_text(pits);
    if (!pits.empty()) out << " (" << pits.size() << ", " << fixed(total) << " px)";
    out << "\n";
}

// Compares the first top and bottom limits in the script with the furthest ones, wherever they lie
// and whether pending or not. The differences show how far the stage climbs or descends.
void report_vertical(std::ostringstream& out, const StageData& d) {
    // The starting extremes lose to the first real limit, and -1 in the `first_` values means that
    // no such limit has been seen.
    int32_t first_top = -1, first_bottom = -1, min_top = INT32_MAX, max_bottom = -1;
    int32_t climb_x = 0, descent_x = 0;
    for (int32_t i = 0; i < d.event_count; ++i) {
        const StageEvent& e = d.events[i];
        if (e.kind != EVENT_SCROLL_LIMIT || e.param < 0) continue;
        const int32_t selector = e.param % LIMIT_DEFERRED;
        if (selector == 2) {
            if (first_top < 0) first_top = e.y;
            if (e.y < min_top) {
                min_top = e.y;
                climb_x = e.x;
            }
        }
        if (selector == 3) {
            if (first_bottom < 0) first_bottom = e.y;
            if (e.y > max_bottom) {
                max_bottom = e.y;
                descent_x = e.x;
            }
        }
    }
    out << "  view: top ";
    if (first_top < 0) out << "unlimited";
    else out << "limit from y " << first_top << " up to y " << min_top;
    out << ", bottom ";
    if (first_bottom < 0) out << "unlimited";
    else out << "limit from y " << first_bottom << " down to y " << max_bottom;
    // With a top limit of 0 and a bottom limit of 720 this prints 720 px and 3.0 screens.
    if (first_top >= 0 && first_bottom >= 0)
        out << "; the view ranges over y " << min_top << " to " << max_bottom << " (" << max_bottom - min_top << " px, "
            << fixed((max_bottom - min_top) / VIEW_H, 1) << " screens)";
    out << "\n";
    // Only a change of at least one full view height, 240 px, is named a set piece: top limits
    // going from 480 to 240 just qualify.
    if (first_top >= 0 && first_top - min_top >= VIEW_H)
        out << "  set piece: climb of " << first_top - min_top << " px (top limit y " << min_top << " at x " << climb_x
            << ")\n";
    if (first_bottom >= 0 && max_bottom - first_bottom >= VIEW_H)
        out << "  set piece: descent of " << max_bottom - first_bottom << " px (bottom limit y " << max_bottom
            << " at x " << descent_x << ")\n";
}

// Calls f(type, x, by_event) for every enemy an event or a formation entry places.
template <typename Visit>
void each_enemy(const StageData& d, Visit f) {
    for (int32_t i = 0; i < d.event_count; ++i) {
        const StageEvent& e = d.events[i];
        // Unknown types are left out here and for formation entries, because the callers use the
        // type as an index into their count arrays.
        if (e.kind == EVENT_ENEMY && enemy_type_known(e.param)) f(e.param, static_cast<double>(e.x), true);
        // The table number is checked before it indexes the formation arrays. The entry count is
        // capped below for the same reason.
        if (e.kind != EVENT_FORMATION || e.param < 1 || e.param >= FORMATION_TABLES) continue;
        for (int32_t k = 0; k < d.formation_entry_counts[e.param] && k < FORMATION_ENTRIES; ++k) {
            const FormationEntry& entry = d.formation_entries[e.param][k];
            // An entry stands at its cell's offset from the formation's origin, so its x can
            // differ from that of the event.
            if (enemy_type_known(entry.enemy_type))
                f(entry.enemy_type, e.x + FORMATION_CELL * static_cast<double>(entry.cell_x), false);
        }
    }
}

// ": brute-a 1, walker 3" for the enemies placed from x `from` to `to`.
std::string enemies_between(const StageData& d, double from, double to) {
    // Indexed directly by type, hence one slot more than the last type. Both ends of the x range
    // count, and with no enemies the text is empty, without the colon.
    int32_t counts[ENEMY_TYPE_LAST + 1] = {};
    each_enemy(d, [&](int32_t type, double x, bool) {
        if (x >= from && x <= to) ++counts[type];
    });
    std::string text;
    for (int32_t t = ENEMY_TYPE_FIRST; t <= ENEMY_TYPE_LAST; ++t)
        if (counts[t] > 0)
            text += (text.empty() ? ": " : ", ") + std::string(enemy_type_name(t)) + " " + std::to_string(counts[t]);
    return text;
}

// Prints low passages, stairs, auto-scrolls, arenas and sheet pieces in turn, from the survey's
// lists and the limit events.
void report_set_pieces(std::ostringstream& out, const Survey& s) {
    const StageData& d = s.data;
    const std::vector<Range> low =
        column_runs(0, s.extent, LOW_PASSAGE_MIN, [&](double x) { return s.low_passage(x); });
    out << "  low ceilings (a roof within 64 px over a floor): " << ranges_text(low) << "\n";

    // Stairs: three or more platforms, each a step higher (or lower) than the last.
    std::vector<const PlacedObject*> steps;
    for (const PlacedObject& o : s.objects)
        if (o.half_height <= STAIR_HALF_H_MAX && o.half_width > 0) steps.push_back(&o);
    // Sorting by x lets the search below look only forwards and stop at the first platform too far
    // away.
    std::sort(steps.begin(), steps.end(), [](const PlacedObject* a, const PlacedObject* b) { return a->x < b->x; });
    std::vector<std::string> stairs;
    // Climbing stairs are sought first, then descending ones with the sign of the rise turned.
    // `used` starts afresh each time, so a platform at a peak can belong to one of each.
    for (int32_t sense : {1, -1}) {
        std::vector<bool> used(steps.size(), false);
        for (size_t i = 0; i < steps.size(); ++i) {
            if (used[i]) continue;
            std::vector<size_t> chain{i};
            // Distance and rise are measured from the last step accepted, and a platform that does
            // not fit is passed over without ending the chain. Tops at 200, 160 and 120 at x 100,
            // 200 and 300 rise 40 each and give "up x 100-300 (3 steps)".
            for (size_t j = i + 1; j < steps.size(); ++j) {
                const PlacedObject& last = *steps[chain.back()];
                const double dx = steps[j]->x - last.x, rise = (last.top() - steps[j]->top()) * sense;
                if (dx > STAIR_STEP_X) break;
                if (dx > 0 && rise >= STAIR_RISE_MIN && rise <= STAIR_RISE_MAX) chain.push_back(j);
            }
            // Steps of a chain that is too short stay unmarked, so they can still start another
            // one.
            if (chain.size() < STAIRS_MIN) continue;
            // The marks stop a reported staircase from being reported again from its second or a
            // later step.
            for (size_t k : chain) used[k] = true;
            stairs.push_back(std::string(sense > 0 ? "up" : "down") + " x " + fixed(steps[chain.front()]->x) + "-" +
                             fixed(steps[chain.back()]->x) + " (" + std::to_string(chain.size()) + " steps)");
        }
    }
    out << "  stairs of platforms: ";
    for (size_t i = 0; i < stairs.size(); ++i) out << (i ? ", " : "") << stairs[i];
    out << (stairs.empty() ? "none\n" : "\n");

    // `digit` can index the names directly because scroll_sections stores only digits 0 to 3. A
    // section without an end event is printed as running "on".
    for (const ScrollSection& sc : s.scrolls) {
        static const char* const DIRECTIONS[] = {"left", "right", "up", "down"};
        out << "  auto-scroll " << DIRECTIONS[sc.digit] << " " << fixed(sc.speed, 1) << " px/frame from x "
            << d.events[sc.event].x << (sc.end_event >= 0 ? " to x " + std::to_string(d.events[sc.end_event].x) : " on")
            << ": " << fixed(sc.distance) << " px, " << fixed(sc.frames() / FPS, 1) << " s";
        // A scroll over pits is a chase: the player must keep up in the air.
        const double to = sc.end_event >= 0 ? d.events[sc.end_event].x : s.extent;
        // Counts the pits that overlap the stretch, even partly. One that merely touches either
        // end does not count.
        const int64_t over = std::count_if(s.pits.begin(), s.pits.end(),
                                           [&](const Range& r) { return r.to > d.events[sc.event].x && r.from < to; });
        if (sc.horizontal() && over > 0) out << ", over " << over << (over == 1 ? " pit" : " pits");
        out << "\n";
    }
    for (int32_t i = 0; i < d.event_count; ++i) {
        const StageEvent& e = d.events[i];
        if (e.kind != EVENT_SCROLL_LIMIT || e.param < 0 || e.param % LIMIT_DEFERRED != 1) continue;
        // Takes the left limit in force just before this right limit, pending ones included. A
        // left limit at the same x is not seen, so the width tested below is above zero.
        const Limits before = limits_at(d, e.x, true);
        // A left limit at 4000 and a right one at 4640 make an arena of 640 px. With no left
        // limit, or more than 960 px between them, only the right limit is printed.
        if (before.left >= 0 && e.x - before.left <= ARENA_WIDTH_MAX)
            out << "  arena x " << before.left << "-" << e.x << " (left and right limits)"
                << enemies_between(d, before.left, e.x) << "\n";
        else out << "  right limit at x " << e.x << "\n";
    }
    std::map<std::string, int32_t> pieces;
    for (const PlacedObject& o : s.objects) {
        // Sprites that match no named piece are counted together under one label.
        const std::string p = sheet_piece_of(o);
        ++pieces[p.empty() ? "own rectangle" : p];
    }
    out << "  pieces:";
    for (const auto& [name, count] : pieces) out << " " << name << " " << count;
    out << " (" << s.objects.size() << " objects)\n";
}

// Tallies enemies by how they are placed, so "walker 5 (2+3)" means two from events and three from
// formation entries, then lists the types by their leftmost x.
void report_enemies(std::ostringstream& out, const StageData& d) {
    int32_t by_event[ENEMY_TYPE_LAST + 1] = {}, by_formation[ENEMY_TYPE_LAST + 1] = {};
    double first[ENEMY_TYPE_LAST + 1];
    // A start beyond any stage lets the first placement win. It is not printed, since types with
    // no enemies are skipped below.
    std::fill(std::begin(first), std::end(first), 1e18);
    each_enemy(d, [&](int32_t type, double x, bool by_an_event) {
        ++(by_an_event ? by_event : by_formation)[type];
        first[type] = std::min(first[type], x);
    });
    out << "  enemies (events + formation entries):";
    std::vector<std::pair<double, int32_t>> order;
    for (int32_t t = ENEMY_TYPE_FIRST; t <= ENEMY_TYPE_LAST; ++t) {
        if (by_event[t] + by_formation[t] == 0) continue;
        out << " " << enemy_type_name(t) << " " << by_event[t] + by_formation[t] << " (" << by_event[t] << "+"
            << by_formation[t] << ")";
        order.push_back({first[t], t});
    }
    // Pairs sort by x first and by type number when two types first appear at the same x.
    std::sort(order.begin(), order.end());
    out << "\n  first appearances:";
    for (const auto& [x, t] : order) out << " " << enemy_type_name(t) << " x " << fixed(x);
    out << "\n";
}

}  // namespace

// Rounds to the given number of decimals, so 2.46 with one decimal gives "2.5". snprintf cuts the
// text off at the buffer's size instead of writing past it.
std::string fixed(double value, int32_t decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Without `pending`, the bound for pending limits is the smallest int64, which no event's x lies
// below, so they all drop out. Events at `x` itself are excluded either way.
Limits limits_at(const StageData& data, int64_t x, bool pending) {
    return limits_before(data, x, pending ? x : INT64_MIN);
}

// Objects come out in script order, each with its event index, and the seam check relies on this
// to tell the earlier piece from the later.
std::vector<PlacedObject> placed_objects(const StageData& data) {
    std::vector<PlacedObject> objects;
    for (int32_t i = 0; i < data.event_count; ++i) {
        const StageEvent& e = data.events[i];
        if (e.kind != EVENT_OBJECT || e.param < 1 || e.param > MAX_OBJECT_TYPE) continue;
        const ObjectShape& shape = data.object_shapes[e.param / TYPES_PER_SHAPE];
        // The shift moves the event's point to the object's centre, from which the half sizes are
        // measured everywhere else.
        const AnchorShift shift = anchor_shift(data.object_anchors[e.param]);
        // The values are given by position, so they must follow the order of PlacedObject's
        // fields. The shape holds half sizes for the body but full sizes for the sprite.
        objects.push_back({i, static_cast<double>(e.x) + shift.x, static_cast<double>(e.y) + shift.y,
                           static_cast<double>(shape.half_width), static_cast<double>(shape.half_height),
                           shape.sprite_w / 2.0, shape.sprite_h / 2.0, shape.sprite_u, shape.sprite_v});
    }
    return objects;
}

// Pairs each auto-scroll with the event that ends it. At most one section is open at a time, and
// it is the last in the vector.
std::vector<ScrollSection> scroll_sections(const StageData& data) {
    std::vector<ScrollSection> sections;
    auto close = [&](int32_t end) {
        // An `end_event` of -2 marks a section still open. Closing turns it into an event index,
        // or into -1 for a scroll that nothing ends, so a second stop event changes nothing.
        if (sections.empty() || sections.back().end_event != -2) return;
        ScrollSection& s = sections.back();
        s.end_event = end;
        const StageEvent& start = data.events[s.event];
        // A scroll that nothing ends is measured to the last event in the script.
        const StageEvent& stop = data.events[end >= 0 ? end : data.event_count - 1];
        // The point of a plain auto-scroll starts at its event; one started "here" starts
        // where the view is when it runs, 256 px short of it. It ends when the next
        // event is due, 256 px before that event's x.
        const double from = start.kind == EVENT_AUTO_SCROLL_HERE ? start.x - SCRIPT_LOOKAHEAD : start.x;
        // A plain scroll from x 1000 ended by an event at 2256 covers 2256 - 256 - 1000 = 1000 px;
        // one started "here" covers 1256. An end event within 256 px of a plain start would give a
        // negative distance, so it is held at 0.
        if (s.horizontal()) s.distance = std::max(0.0, stop.x - SCRIPT_LOOKAHEAD - from);
        else s.distance = std::abs(static_cast<double>(stop.y) - start.y);
    };
    for (int32_t i = 0; i < data.event_count; ++i) {
        const StageEvent& e = data.events[i];
        const int32_t digit = e.param % 10;
        // Digits 0 to 3 start a scroll and 9 stops one; others leave the running scroll alone. The
        // sign test is needed because a negative param gives a digit of 0 or less, which would
        // pass as a direction.
        if ((e.kind == EVENT_AUTO_SCROLL || e.kind == EVENT_AUTO_SCROLL_HERE) && e.param >= 0 &&
            (digit <= 3 || digit == 9)) {
            // The old section must be closed before the new one is added, as `close` works on the
            // last element.
            close(i);
            // Param 31 is digit 1 at three speed steps. The distance stays 0 until the section is
            // closed.
            if (digit != 9) sections.push_back({i, -2, digit, (e.param / 10) * AUTO_SCROLL_SPEED_STEP, 0});
        } else if (e.kind == EVENT_CAMERA_PAN && e.param >= 0 && e.param / 10 == 2) {
            close(i);
        }
    }
    // Without this, a scroll still running at the end of the script would keep its open mark and a
    // distance of 0.
    close(-1);
    return sections;
}

// Doubling the halves restores the full sprite size exactly, odd widths included: 33 is held as
// 16.5.
std::string sheet_piece_of(const PlacedObject& o) {
    return sheet_piece_name(static_cast<int16_t>(o.sprite_u), static_cast<int16_t>(o.sprite_v),
                            static_cast<int16_t>(2 * o.sprite_half_w), static_cast<int16_t>(2 * o.sprite_half_h));
}

std::string stage_report(const CompiledStage& stage, const std::string& file) {
    const StageData& d = stage.data;
    const Survey s(d);
    std::ostringstream out;
    out << file << ": sheet " << d.object_texture_set << ", background " << d.background_style << ", music "
        << d.music_number << "\n";
    out << "  length " << fixed(s.length) << " px";
    if (s.goal_event >= 0) out << " (goal pan at x " << d.events[s.goal_event].x << ")";
    // Shown only when objects lie beyond the length. `extent` has been clamped, so this is at most
    // SURVEYED_MAX.
    if (s.extent > s.length) out << ", objects to x " << fixed(s.extent);
    out << "\n";
    report_vertical(out, d);
    report_ground(out, s);
    report_set_pieces(out, s);
    report_enemies(out, d);
    double scroll_frames = 0, scrolled = 0;
    for (const ScrollSection& sc : s.scrolls) {
        scroll_frames += sc.frames();
        // All auto-scrolls add to the time, but only those to the right shorten the distance left
        // to walk.
        if (sc.digit == 1) scrolled += sc.distance;
    }
    const double goal_x = s.goal_event >= 0 ? d.events[s.goal_event].x : s.length;
    // With the goal at 5160 and 2600 px scrolled, 5160 - 160 - 2600 = 2400 px remain, which at 2.4
    // px a frame is 1000 frames or 16.7 s. The result is held at 0 when the scrolls cover more
    // than the way to the goal.
    const double walk = std::max(0.0, goal_x - CAMERA_START_X - scrolled) / PLAYER_TOP_SPEED;
    out << "  time: auto-scroll " << fixed(scroll_frames / FPS, 1) << " s, walking the rest at top speed "
        << fixed(walk / FPS, 1) << " s, limit " << d.time_limit << " s\n";
    return out.str();
}

}  // namespace vorlank
