// The stage checker: rules that a stage must keep to be playable and fair with the game's
// fixed tables, script lookahead and camera limits. Every stage is checked at build time.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "stagefmt/stage_survey.h"
#include "stagefmt/stage_text.h"
#include "world/enemies/enemies.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/script.h"
#include "world/stage/stage_objects.h"

namespace vorlank {

namespace {

// Dividing a type by 8 gives its shape, so this bound also keeps the shape index in check_shape at
// 15 or below.
constexpr int32_t MAX_OBJECT_TYPE = 127;
constexpr int32_t HALF_VIEW_W = 160;
constexpr int32_t HALF_VIEW_H = 120;
constexpr int32_t CAMERA_START_X = 160;
// Small enemies are removed this far to the side of the view centre.
constexpr int32_t SMALL_ENEMY_REACH = 240;
constexpr int32_t GOAL_ARRIVAL = 48;
// Pixels per frame: a table of 100 frames lets the camera cover 240 px, and a walk of 240 px takes
// 100 frames.
constexpr double PLAYER_TOP_SPEED = 2.4;
constexpr int32_t TIME_MARGIN_SECONDS = 30;
constexpr int32_t FRAMES_PER_SECOND = 60;
constexpr int32_t APPEAR_FRAMES = 43;
// A formation counts as running until the camera is this far past its origin, plus the
// ground that the camera could cover at the player's top speed during its table.
constexpr int32_t FORMATION_PASS_MARGIN = 320;

// Gathers every broken rule instead of stopping at the first. run() walks the events once,
// checking each on its own and noting formations, tables, scroll time and the goal; the rules that
// need the whole stage (tables, wave release, busy slots, goal reach, time limit) follow that
// walk. It holds references to the stage, so the stage must outlive it.
struct Checker {
    const CompiledStage& stage;
    const StageData& data;
    std::string file;
    std::vector<std::string> problems;

    // i must be a valid event index, since the location text reads that event's x.
    void at_event(int32_t i, const std::string& message) {
        problems.push_back(event_location(stage, file, i) + ": " + message);
    }
    // The line number is left out when the stage carries none for this table, giving "file: table
    // 3: ..." instead of "file:12: table 3: ...".
    void at_table(int32_t t, const std::string& message) {
        const int32_t line = stage.table_lines.size() > static_cast<size_t>(t) ? stage.table_lines[t] : 0;
        problems.push_back(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": table " +
                           std::to_string(t) + ": " + message);
    }
    void stage_wide(const std::string& message) { problems.push_back(file + ": " + message); }

    // The brutes are removed sideways only once knocked out; every other type is small.
    static bool small_enemy(int32_t type) { return enemy_type_row(type).horizontal_despawn != 0; }

    static std::string outside_enemy_types() {
        return " outside " + std::to_string(ENEMY_TYPE_FIRST) + ".." + std::to_string(ENEMY_TYPE_LAST);
    }

    // An upper estimate of the table's running time, used for the slot check in run(). A delay
    // below 1 still costs a frame: delays 0, 10 and 20 give 43 + 1 + 10 + 20 = 74.
    int32_t table_frames(int32_t t) const {
        int32_t frames = APPEAR_FRAMES;
        for (int32_t i = 0; i < data.formation_entry_counts[t]; ++i)
            frames += std::max<int32_t>(1, data.formation_entries[t][i].delay);
        return frames;
    }

    // Eight consecutive types share a shape: types 16 to 23 use shape 2. The caller must have
    // checked that type is within 1..127, because the shape index is not tested here.
    void check_shape(int32_t i, int32_t type) {
        const int32_t s = type / 8;
        if (!stage.shape_defined[s]) {
            at_event(i, "object type " + std::to_string(type) + " uses shape " + std::to_string(s) +
                            ", which is not defined");
            return;
        }
        const ObjectShape& shape = data.object_shapes[s];
        const int32_t sheet = data.object_texture_set;
        const int32_t height = sheet >= 0 && sheet < static_cast<int32_t>(std::size(OBJECT_SHEET_HEIGHTS))
                                   ? OBJECT_SHEET_HEIGHTS[sheet]
                                   : SHEET_SIDE;
        // A sprite may end exactly on the sheet's edge. A texture set without an entry in the
        // height table is measured against a square sheet.
        if (shape.sprite_w <= 0 || shape.sprite_h <= 0 || shape.sprite_u < 0 || shape.sprite_v < 0 ||
            shape.sprite_u + shape.sprite_w > SHEET_SIDE || shape.sprite_v + shape.sprite_h > height)
            at_event(i, "shape " + std::to_string(s) + " has a sprite outside the " + std::to_string(SHEET_SIDE) + "x" +
                            std::to_string(height) + " sheet");
    }

    // One leader entry is enough to make the table a wave; an empty table is not one.
    bool wave_table(int32_t t) const {
        for (int32_t i = 0; i < data.formation_entry_counts[t]; ++i)
            if (data.formation_entries[t][i].flags & ENTRY_LEADER) return true;
        return false;
    }

    // A cleared wave leaves the player on autopilot until an auto-scroll event clears
    // wave_cleared, so some auto-scroll event must follow every wave.
    void check_wave_release(const std::vector<int32_t>& formation_events) {
        // Comparing with the last auto-scroll event alone is enough: if it comes before a wave,
        // nothing after the wave can release the player. With waves at events 4 and 9 and a scroll
        // at 7, only 9 is reported. Without any scroll the index stays -1 and each wave is
        // reported.
        int32_t last_scroll = -1;
        for (int32_t i = 0; i < data.event_count; ++i)
            if (data.events[i].kind == EVENT_AUTO_SCROLL || data.events[i].kind == EVENT_AUTO_SCROLL_HERE)
                last_scroll = i;
        for (int32_t i : formation_events)
            if (wave_table(data.events[i].param) && i > last_scroll)
                at_event(i,
                         "no auto-scroll event follows this wave, so a cleared wave would leave "
                         "the player on autopilot for good");
    }

    // Runs once for each table in use, however many formations share it, so a problem is not
    // repeated for each event.
    void check_table(int32_t t) {
        const int32_t count = data.formation_entry_counts[t];
        const int32_t quota = data.formation_quotas[t];
        if (count == 0) {
            at_table(t, "is used by a formation but has no entries");
            return;
        }
        if (quota < 1) at_table(t, "quota " + std::to_string(quota) + " finishes the formation before it spawns");
        const bool wave = wave_table(t);
        for (int32_t i = 0; i < count; ++i) {
            const FormationEntry& e = data.formation_entries[t][i];
            if (!enemy_type_known(e.enemy_type))
                at_table(t, "entry " + std::to_string(i) + " has enemy type " + std::to_string(e.enemy_type) +
                                outside_enemy_types());
            // A partly set facing mask is a valid rule, so the test compares with the whole mask
            // instead of looking for any set bit.
            if ((e.flags & ENTRY_FACING_MASK) == ENTRY_FACING_MASK)
                at_table(t, "entry " + std::to_string(i) + " has no facing rule");
            if (std::abs(e.cell_x * FORMATION_CELL) >= SMALL_ENEMY_REACH ||
                std::abs(e.cell_y * FORMATION_CELL) >= SMALL_ENEMY_REACH)
                at_table(t, "entry " + std::to_string(i) +
                                " spawns 240 px or more from the origin, "
                                "where small enemies are removed at once");
        }
        // A quota of 3 needs at least 4 entries. Tables without leaders may have a quota as large
        // as their entry count or larger.
        if (wave && quota >= count)
            at_table(t, "a wave of leaders needs more entries (" + std::to_string(count) + ") than its quota (" +
                            std::to_string(quota) + ")");
        if (wave && data.formation_pars[t] < quota)
            at_table(t, "par " + std::to_string(data.formation_pars[t]) + " is below the quota " +
                            std::to_string(quota) + ", so the bonus can never be earned");
    }

    // The limits in force once every limit event left of x_reach has run.
    void limits_before(int64_t x_reach, int32_t limits[4]) const {
        // -1 stands for a side without a limit. The loop stops at the first event at or past
        // x_reach, so it counts on events sorted by x, and a later limit replaces an earlier one
        // for the same side.
        for (int32_t side = 0; side < 4; ++side) limits[side] = -1;
        for (int32_t i = 0; i < data.event_count && data.events[i].x < x_reach; ++i) {
            const StageEvent& e = data.events[i];
            const int32_t selector = e.param % 20;
            // A negative param can give a negative remainder, so it has to be rejected before
            // selector indexes the array. Selectors 4 to 7 are skipped here although run() accepts
            // them.
            if (e.kind != EVENT_SCROLL_LIMIT || e.param < 0 || selector > 3) continue;
            limits[selector] = selector < 2 ? e.x : e.y;
        }
    }

    // The goal is reached with the camera within 48 px of it; every limit event that runs
    // before the camera gets there bounds where the camera can go.
    void check_goal_reach(int32_t i) {
        const StageEvent& e = data.events[i];
        const bool along_x = e.param % 10 < 2;
        int32_t limits[4];
        // An event runs once the camera centre is SCRIPT_LOOKAHEAD short of it. With the camera 48
        // px before the goal, the script has therefore reached this x, and limits placed further
        // on do not count.
        limits_before(int64_t{e.x} + SCRIPT_LOOKAHEAD - GOAL_ARRIVAL, limits);
        const int32_t left = limits[0], right = limits[1], top = limits[2], bottom = limits[3];
        // The camera centre stays half a view inside a limit. A right limit of 1000 stops it at
        // 840, so a goal at x 887 can still be reached and one at 888 is reported. The 64-bit sums
        // keep extreme coordinates from overflowing.
        if (along_x && right >= 0 && e.x >= int64_t{right} - HALF_VIEW_W + GOAL_ARRIVAL)
            at_event(i, "the goal cannot be reached: the right limit " + std::to_string(right) +
                            " keeps the camera more than 48 px left of it");
        if (along_x && left >= 0 && e.x <= int64_t{left} + HALF_VIEW_W - GOAL_ARRIVAL)
            at_event(i, "the goal cannot be reached: the left limit " + std::to_string(left) +
                            " keeps the camera more than 48 px right of it");
        // Vertically the half view is 120: a bottom limit of 600 stops the centre at 480, and a
        // goal at y 528 or lower on the screen is reported.
        if (!along_x && bottom >= 0 && e.y >= int64_t{bottom} - HALF_VIEW_H + GOAL_ARRIVAL)
            at_event(i, "the goal cannot be reached below the bottom limit " + std::to_string(bottom));
        if (!along_x && top >= 0 && e.y <= int64_t{top} + HALF_VIEW_H - GOAL_ARRIVAL)
            at_event(i, "the goal cannot be reached above the top limit " + std::to_string(top));
    }

    void run() {
        if (data.time_limit <= 0)
            stage_wide("time limit " + std::to_string(data.time_limit) + " ends the stage at once");

        int32_t objects = 0;
        int32_t left = -1, right = -1;  // limits in force (set now or pending)
        bool blocked_reported = false;
        std::vector<int32_t> formation_events;
        bool table_used[FORMATION_TABLES] = {};
        int32_t goals = 0, goal_event = -1;
        int32_t scroll_start = -1;  // event that began the running auto-scroll
        double scroll_frames = 0, scroll_distance = 0;

        // Closes the running auto-scroll at event i and adds its frames to the time estimate; does
        // nothing when none is running. The param's tens give the speed in steps and its last
        // digit the direction, so 31 is direction 1 at three steps.
        auto end_scroll = [&](int32_t i) {
            if (scroll_start < 0) return;
            const StageEvent& s = data.events[scroll_start];
            const int32_t p = s.param;
            const double speed = (p / 10) * AUTO_SCROLL_SPEED_STEP;
            const int32_t digit = p % 10;
            double length = 0;
            // Event i runs while the camera is still SCRIPT_LOOKAHEAD before it, so the scroll
            // covers that much less ground. Events closer together than the lookahead would give a
            // negative length, hence the clamp to zero.
            if (digit == 1) length = std::max(0.0, static_cast<double>(data.events[i].x) - SCRIPT_LOOKAHEAD - s.x);
            else length = std::abs(static_cast<double>(data.events[i].y) - s.y);
            // A param below 10 has speed 0 and would divide by zero; it adds no time. Only
            // direction 1 shortens the walk to the goal.
            if (speed > 0) {
                scroll_frames += length / speed;
                if (digit == 1) scroll_distance += length;
            }
            scroll_start = -1;
        };

        for (int32_t i = 0; i < data.event_count; ++i) {
            const StageEvent& e = data.events[i];
            const int32_t p = e.param;
            // Equal x is allowed. limits_before also depends on this order, as it stops at the
            // first event too far right.
            if (i > 0 && e.x < data.events[i - 1].x)
                at_event(i, "is left of the event before it (x " + std::to_string(data.events[i - 1].x) +
                                "), so it holds back the script");
            // Tested before the switch, so a right limit is never held against its own event. Only
            // the first blocked event is reported, since the message already covers the later
            // ones.
            if (right >= 0 && e.x >= int64_t{right} + SCRIPT_LOOKAHEAD - HALF_VIEW_W && !blocked_reported) {
                at_event(i, "never runs: the right limit " + std::to_string(right) +
                                " keeps the camera too far left (it and every later event are lost)");
                blocked_reported = true;
            }
            switch (e.kind) {
                case EVENT_OBJECT:
                    // Equality makes the message appear once, at the first object beyond the
                    // table, not again for each one after it.
                    if (++objects == STAGE_OBJECT_SLOTS + 1)
                        at_event(i, "more than 256 stage objects: this one and later ones are lost");
                    if (p < 1 || p > MAX_OBJECT_TYPE)
                        at_event(i, "object type " + std::to_string(p) + " outside 1..127");
                    else check_shape(i, p);
                    break;
                case EVENT_ENEMY:
                    // The type must be known before small_enemy looks up its row. The view centre
                    // starts at 160, so a small enemy at x 400 or more is reported and one at 399
                    // is not.
                    if (!enemy_type_known(p)) at_event(i, "enemy type " + std::to_string(p) + outside_enemy_types());
                    else if (small_enemy(p) && e.x >= CAMERA_START_X + SMALL_ENEMY_REACH)
                        at_event(i, std::string("a ") + enemy_type_name(p) +
                                        " placed by an event is removed at once (it appears 256 px ahead of "
                                        "the view centre); place it with a formation");
                    break;
                case EVENT_FORMATION:
                    if (p < 1 || p >= FORMATION_TABLES) {
                        at_event(i, "formation type " + std::to_string(p) + " outside 1..7");
                        break;
                    }
                    // Reached only with a valid table number. The checks after the loop use these
                    // params as table indexes without testing them again.
                    table_used[p] = true;
                    formation_events.push_back(i);
                    // With a right limit of 1000 the centre stops at 840, so a formation at x 840
                    // is reported and one at 839 passes.
                    if (right >= 0 && e.x >= int64_t{right} - HALF_VIEW_W)
                        at_event(i, "the formation never triggers: the right limit " + std::to_string(right) +
                                        " keeps the camera left of its origin, and it blocks the clear");
                    break;
                case EVENT_SCROLL_LIMIT: {
                    const int32_t selector = p % 20;
                    if (p < 0 || selector > 7) {
                        at_event(i, "scroll limit param " + std::to_string(p) + " selects nothing");
                        break;
                    }
                    if (selector == 0) left = e.x;
                    if (selector == 1) right = e.x;
                    if (selector == 0 || selector == 1) {
                        // Exactly 320 px between the limits is accepted. The comparison waits
                        // until both sides have been set.
                        if (left >= 0 && right >= 0 && int64_t{right} - left < 2 * HALF_VIEW_W)
                            at_event(i, "left and right limits " + std::to_string(left) + " and " +
                                            std::to_string(right) + " are closer than a screen");
                    }
                    break;
                }
                case EVENT_AUTO_SCROLL:
                case EVENT_AUTO_SCROLL_HERE: {
                    const int32_t digit = p % 10;
                    if (p < 0 || (digit > 3 && digit != 9)) {
                        at_event(i, "auto-scroll param " + std::to_string(p) + " names no direction");
                        break;
                    }
                    // Must come before scroll_start is replaced, or the time of the scroll already
                    // running would be lost. A rejected param has left the case by now, so it does
                    // not end that scroll.
                    end_scroll(i);
                    if (digit != 9) scroll_start = i;
                    break;
                }
                case EVENT_CAMERA_PAN: {
                    const int32_t digit = p % 10, tens = p / 10;
                    if (p < 0 || digit > 3 || tens > 2) {
                        at_event(i, "camera pan param " + std::to_string(p) + " names no axis or kind");
                        break;
                    }
                    // Only tens of 2 mark the goal, as in param 21; other pans neither count as
                    // goals nor end a running scroll.
                    if (tens != 2) break;
                    ++goals;
                    goal_event = i;
                    end_scroll(i);
                    break;
                }
                default: at_event(i, "unknown event kind " + std::to_string(e.kind)); break;
            }
        }

        for (int32_t t = 1; t < FORMATION_TABLES; ++t)
            if (table_used[t]) check_table(t);
        check_wave_release(formation_events);

        // The formation table has a cursor: the n-th formation placed goes into slot n mod 16,
        // and is lost if the formation placed 16 before it may still be running.
        for (size_t n = FORMATION_SLOTS; n < formation_events.size(); ++n) {
            // The earlier formation's end is an x position. Placed at x 1000 with a table of 74
            // frames, it may run until 1000 + 320 + 74 * 2.4 = 1497.6, and the new one is reported
            // if the camera reaches its trigger point before that.
            const StageEvent& earlier = data.events[formation_events[n - FORMATION_SLOTS]];
            const StageEvent& now = data.events[formation_events[n]];
            const double ends =
                static_cast<double>(earlier.x) + FORMATION_PASS_MARGIN + table_frames(earlier.param) * PLAYER_TOP_SPEED;
            if (static_cast<double>(now.x) - SCRIPT_LOOKAHEAD < ends)
                at_event(formation_events[n],
                         "the formation may find its slot still busy (17 or more running with the one at x " +
                             std::to_string(earlier.x) + "); space them further apart");
        }

        // With several goal pans, the reach and time checks look at the last one.
        if (goal_event >= 0) check_goal_reach(goal_event);
        if (goals != 1) stage_wide(std::to_string(goals) + " goal pans; a stage needs exactly one");
        if (goal_event >= 0 && data.time_limit > 0) {
            // Ground covered by auto-scroll is already counted in scroll_frames, so it is taken
            // off the walk. A goal at x 4960 without scrolling leaves 4800 px, or 2000 frames; the
            // 30 s margin adds 1800. The 3800 frames exceed a 60 s limit (3600), and the message
            // asks for 64 s.
            const double walked =
                std::max(0.0, static_cast<double>(data.events[goal_event].x) - CAMERA_START_X - scroll_distance);
            const double needed = scroll_frames + walked / PLAYER_TOP_SPEED + TIME_MARGIN_SECONDS * FRAMES_PER_SECOND;
            if (static_cast<double>(data.time_limit) * FRAMES_PER_SECOND < needed)
                stage_wide("time limit " + std::to_string(data.time_limit) + " s is below the " +
                           std::to_string(static_cast<int64_t>(needed / FRAMES_PER_SECOND) + 1) +
                           " s that the auto-scroll and the walk to the goal need with a 30 s margin");
        }
    }
};

}  // namespace

// i must index an existing event. The result reads like "file:12: event 3 (x 640)", without the
// line number when none is recorded for the event.
std::string event_location(const CompiledStage& stage, const std::string& file, int32_t i) {
    const int32_t line = stage.event_lines.size() > static_cast<size_t>(i) ? stage.event_lines[i] : 0;
    return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": event " + std::to_string(i) + " (x " +
           std::to_string(stage.data.events[i].x) + ")";
}

// An empty result means that no rule was broken. The braces fill Checker's members in declaration
// order, so reordering those means changing this line too. The returned list is a copy and does
// not depend on the stage afterwards.
std::vector<std::string> check_stage(const CompiledStage& stage, const std::string& file) {
    Checker checker{stage, stage.data, file, {}};
    checker.run();
    return checker.problems;
}

}  // namespace vorlank
