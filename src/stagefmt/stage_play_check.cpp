// The checker's rules on what players hit. Each rule is worked out from where the script
// places things and how far the view and the player can have moved by then; the stage
// README ("What the checker asks of a stage") gives the rules and their bounds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "stagefmt/stage_survey.h"
#include "stagefmt/stage_text.h"
#include "world/enemies/enemies.h"
#include "world/stage/formations.h"
#include "world/stage/script.h"

namespace vorlank {

namespace {

constexpr double HALF_VIEW_W = 160;
constexpr double CAMERA_START_X = 160;
// An event is due 96 px beyond the right edge; the view can have moved on by up to the
// fastest it follows anything but a sped-up auto-scroll (the flight's 8 px a frame)
// before the frame is drawn.
constexpr double EVENT_BEYOND_EDGE = SCRIPT_LOOKAHEAD - HALF_VIEW_W;
constexpr double VIEW_STEP_MAX = 8;
// Events due at the stage start run while the wipe still covers the view.
constexpr double STAGE_START_REACH = CAMERA_START_X + SCRIPT_LOOKAHEAD;

constexpr double PLAYER_TOP_SPEED = 2.4;
constexpr double FALL_LINE_BELOW_BOTTOM = 20;  // the player is lost 140 px below the centre
constexpr int32_t APPEAR_FRAMES = 43;
constexpr double FADE_REACH = 48;
// How far ahead of the view centre a player can be while the view follows freely: the
// spring settles 20 px behind a player walking at top speed, and the play-test never saw
// more than 48 px; right after an auto-scroll, or while one runs, the player may be
// pressed against the right edge.
constexpr double FREE_LEAD = 48;
constexpr double AFTER_SCROLL = 2 * HALF_VIEW_W;

constexpr double WAIT_BOUND_SECONDS = 10;
constexpr double FPS = 60;

struct PlayChecker {
    const CompiledStage& stage;
    const StageData& data;
    const std::string& file;
    std::vector<PlacedObject> objects;
    std::vector<ScrollSection> scrolls;
    std::vector<std::string> problems;

    void at_event(int32_t i, const std::string& message) {
        problems.push_back(event_location(stage, file, i) + ": " + message);
    }
    std::string object_name(const PlacedObject& o) const {
        const int32_t line = static_cast<size_t>(o.event) < stage.event_lines.size() ? stage.event_lines[o.event] : 0;
        return "the object of event " + std::to_string(o.event) +
               (line > 0 ? " (line " + std::to_string(line) + ")" : "");
    }

    // 1. An object's sprite must not reach into the view when its event runs.
    void check_pop_ins() {
        for (const PlacedObject& o : objects) {
            const StageEvent& e = data.events[o.event];
            if (e.x < STAGE_START_REACH || o.sprite_half_w <= 0 || o.sprite_half_h <= 0) continue;
            const double left = o.x - o.sprite_half_w;
            const double edge = e.x - EVENT_BEYOND_EDGE + VIEW_STEP_MAX;
            if (left >= edge) continue;
            // Wholly above or below what the limits let the view show: not seen.
            const Limits limits = limits_at(data, e.x, false);
            if (limits.bottom >= 0 && o.y - o.sprite_half_h >= limits.bottom) continue;
            if (limits.top >= 0 && o.y + o.sprite_half_h <= limits.top) continue;
            at_event(o.event, "its sprite appears " + fixed(edge - left) +
                                  " px inside the view (the view's right edge is "
                                  "up to x " +
                                  fixed(edge) + " when the event runs, the sprite starts at x " + fixed(left) +
                                  "); keep the sprite's reach left of its event at " +
                                  fixed(EVENT_BEYOND_EDGE - VIEW_STEP_MAX) +
                                  " px or less, or place it off screen above or below the limits");
        }
    }

    const PlacedObject* solid_overlap(double x, double y, double half_w, double half_h) const {
        for (const PlacedObject& o : objects)
            if (o.half_width > 0 && o.half_height > 0 && std::abs(o.x - x) < half_w + o.half_width &&
                std::abs(o.y - y) < half_h + o.half_height)
                return &o;
        return nullptr;
    }

    static void body_of(int32_t type, double& half_w, double& half_h) {
        const EnemyTypeRow& row = enemy_type_row(type);
        // A type without a body (the heart) is judged by its sprite, which is what shows.
        half_w = row.half_width > 0 ? row.half_width : row.sprite_w / 2.0;
        half_h = row.half_height > 0 ? row.half_height : row.sprite_h / 2.0;
    }

    // 2. No enemy may spawn with its body inside a solid object.
    void check_spawns_in_terrain() {
        for (int32_t i = 0; i < data.event_count; ++i) {
            const StageEvent& e = data.events[i];
            double hw, hh;
            if (e.kind == EVENT_ENEMY && enemy_type_known(e.param)) {
                body_of(e.param, hw, hh);
                if (const PlacedObject* o = solid_overlap(e.x, e.y, hw, hh))
                    at_event(i, std::string("the ") + enemy_type_name(e.param) + " spawns inside " + object_name(*o));
            }
            if (e.kind != EVENT_FORMATION || e.param < 1 || e.param >= FORMATION_TABLES) continue;
            for (int32_t k = 0; k < data.formation_entry_counts[e.param] && k < FORMATION_ENTRIES; ++k) {
                const FormationEntry& entry = data.formation_entries[e.param][k];
                if (!enemy_type_known(entry.enemy_type)) continue;
                body_of(entry.enemy_type, hw, hh);
                const double x = e.x + FORMATION_CELL * static_cast<double>(entry.cell_x);
                const double y = e.y + FORMATION_CELL * static_cast<double>(entry.cell_y);
                if (const PlacedObject* o = solid_overlap(x, y, hw, hh))
                    at_event(i, "entry " + std::to_string(k) + " of table " + std::to_string(e.param) + " (a " +
                                    enemy_type_name(entry.enemy_type) + " at " + fixed(x) + ", " + fixed(y) +
                                    ") spawns inside " + object_name(*o));
            }
        }
    }

    // 3. Solid objects whose sprites overlap: one is drawn over the other, and its edge
    // (a grass strip, a rim) shows as a seam through the other.
    void check_seams() {
        for (size_t b = 0; b < objects.size(); ++b) {
            const PlacedObject& later = objects[b];
            if (later.half_width <= 0 || later.half_height <= 0) continue;
            for (size_t a = 0; a < b; ++a) {
                const PlacedObject& earlier = objects[a];
                if (earlier.half_width <= 0 || earlier.half_height <= 0) continue;
                const double w = earlier.sprite_half_w + later.sprite_half_w - std::abs(earlier.x - later.x);
                const double h = earlier.sprite_half_h + later.sprite_half_h - std::abs(earlier.y - later.y);
                if (w <= 0 || h <= 0) continue;
                at_event(later.event, "its sprite overlaps that of " + object_name(earlier) + " by " + fixed(w) +
                                          " x " + fixed(h) +
                                          " px, which shows as a seam; butt the pieces edge to edge");
                break;
            }
        }
    }

    // The auto-scroll running when event i runs, or the one that ended shortly before it.
    const ScrollSection* scroll_around(int32_t i) const {
        for (const ScrollSection& s : scrolls) {
            if (!s.horizontal() || s.event >= i) continue;
            if (s.end_event < 0 || s.end_event > i) return &s;
            if (data.events[i].x - data.events[s.end_event].x < AFTER_SCROLL) return &s;
        }
        return nullptr;
    }

    // 4. A formation entry must fade in where no player can come within 48 px of it
    // before it is solid. The player is inside the view; when the formation triggers the
    // view's centre has just passed its origin and the player is at most FREE_LEAD ahead
    // of it (at the right edge around an auto-scroll); from there it walks right at top
    // speed for the whole wait and fade. Limits in force bound it on every side.
    void check_fade_ins() {
        for (int32_t i = 0; i < data.event_count; ++i) {
            const StageEvent& e = data.events[i];
            if (e.kind != EVENT_FORMATION || e.param < 1 || e.param >= FORMATION_TABLES) continue;
            // It triggers once the view's centre passes its origin, by when every event
            // up to 256 px beyond the origin has run.
            const Limits limits = limits_at(data, int64_t{e.x} + SCRIPT_LOOKAHEAD, false);
            const ScrollSection* scroll = scroll_around(i);
            const double lead = scroll ? HALF_VIEW_W : FREE_LEAD;
            const double scroll_speed = scroll ? scroll->speed : 0;
            const int32_t t = e.param;
            int32_t spawn_frame = 0;
            for (int32_t k = 0; k < data.formation_entry_counts[t] && k < FORMATION_ENTRIES; ++k) {
                const FormationEntry& entry = data.formation_entries[t][k];
                spawn_frame =
                    k == 0 ? std::max<int32_t>(1, entry.delay) : spawn_frame + std::max<int32_t>(0, entry.delay);
                // The fade of what cannot touch (the heart) is harmless.
                if (!enemy_type_known(entry.enemy_type) || !enemy_type_row(entry.enemy_type).can_touch()) continue;
                const double solid_at = spawn_frame + APPEAR_FRAMES + 1;
                double right = e.x + std::max(lead + scroll_speed * solid_at, FREE_LEAD + PLAYER_TOP_SPEED * solid_at);
                if (limits.right >= 0) right = std::min(right, static_cast<double>(limits.right));
                double left = e.x - (scroll ? HALF_VIEW_W : FREE_LEAD + PLAYER_TOP_SPEED * solid_at);
                if (limits.left >= 0) left = std::max(left, static_cast<double>(limits.left));
                const double x = e.x + FORMATION_CELL * static_cast<double>(entry.cell_x);
                const double y = e.y + FORMATION_CELL * static_cast<double>(entry.cell_y);
                if (x - right >= FADE_REACH || left - x >= FADE_REACH) continue;
                if (limits.top >= 0 && limits.top - y >= FADE_REACH) continue;
                if (limits.bottom >= 0 && y - (limits.bottom + FALL_LINE_BELOW_BOTTOM) >= FADE_REACH) continue;
                at_event(i, "entry " + std::to_string(k) + " of table " + std::to_string(t) + " (a " +
                                enemy_type_name(entry.enemy_type) + " at " + fixed(x) + ", " + fixed(y) +
                                ") can fade in within 48 px of the player: until it is solid, " + fixed(solid_at) +
                                " frames after the trigger, the player can be anywhere from x " + fixed(left) + " to " +
                                fixed(right) + "; spawn it 48 px beyond that, above the top limit or behind a limit");
            }
        }
    }

    // 5. Auto-scroll to the right may keep a player who walks at top speed waiting at the
    // right edge for at most 10 s over the whole stage; a speed of 0 holds the view still.
    void check_waits() {
        double total = 0;
        for (const ScrollSection& s : scrolls)
            if (s.digit == 1 && s.speed > 0 && s.speed < PLAYER_TOP_SPEED)
                total += s.distance * (1 / s.speed - 1 / PLAYER_TOP_SPEED) / FPS;
        for (const ScrollSection& s : scrolls) {
            if (!s.horizontal()) continue;
            if (s.speed <= 0) {
                at_event(s.event, "an auto-scroll at 0 px/frame holds the view still, and no later event can run");
                continue;
            }
            if (total <= WAIT_BOUND_SECONDS || s.digit != 1 || s.speed >= PLAYER_TOP_SPEED) continue;
            const double wait = s.distance * (1 / s.speed - 1 / PLAYER_TOP_SPEED) / FPS;
            at_event(s.event, "the auto-scroll at " + fixed(s.speed, 1) + " px/frame over " + fixed(s.distance) +
                                  " px keeps a player walking at top speed waiting " + fixed(wait, 1) +
                                  " s at the right edge; the stage's auto-scroll makes " + fixed(total, 1) +
                                  " s of waiting, more than 10 s: make it faster or shorter");
        }
    }
};

}  // namespace

std::vector<std::string> check_stage_play(const CompiledStage& stage, const std::string& file) {
    PlayChecker checker{stage, stage.data, file, placed_objects(stage.data), scroll_sections(stage.data), {}};
    checker.check_pop_ins();
    checker.check_spawns_in_terrain();
    checker.check_seams();
    checker.check_fade_ins();
    checker.check_waits();
    return checker.problems;
}

}  // namespace vorlank
