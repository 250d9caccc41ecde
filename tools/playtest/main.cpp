// vorlank-playtest: a bot plays every stage from several seeds on the headless game and
// reports what a player meets: whether the stage is cleared, where hearts are lost and
// to what, how long the player waits pressed against the right edge of the view, and
// which enemies fade in right next to the player.
//   vorlank-playtest [--seeds N] [--stage NN] [--strategy S] [--check] [--verbose] DATA_DIR
// The strategy is `newcomer` (the default: plays as someone who has never seen the
// stage), `flyer` or `camper` (shortcut seekers, which must clear nothing).
// Each stage starts fresh, as its run would reach it, with three hearts.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "core/wipe.h"
#include "newcomer.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "play.h"
#include "script.h"
#include "sight.h"
#include "stagefmt/stage_text.h"
#include "strategies.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/stage_file.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;

constexpr int32_t STAGE_NUMBERS[] = {0, 1, 2, 10, 11, 12, 20, 21, 22};
constexpr const char* DIFFICULTY_NAMES[] = {"EASY", "NORMAL", "HARD"};
constexpr int32_t DEFAULT_SEEDS = 4;
constexpr int32_t MAX_SEEDS = 1000;

enum class Strategy { newcomer, flyer, camper };
constexpr const char* STRATEGY_NAMES[] = {"newcomer", "flyer", "camper"};

constexpr double VIEW_HALF_W = 160, VIEW_HALF_H = 120;
constexpr double FALL_LINE = 140;     // below the view centre the player is lost
constexpr double EDGE_PRESSED = 0.5;  // this close to the right edge counts as pressed
constexpr double FADE_NEAR = 48;      // a fade-in this close to the player is a trap
// After the time limit the death and its wipe run their course; nothing longer is needed.
constexpr int32_t FRAMES_AFTER_TIME = 600;

// What --check asks of the nine stages (a heart's fade-in is harmless and not counted).
constexpr double WAIT_BOUND_SECONDS = 10;  // waiting per run of one stage, averaged

struct Loss {
    int32_t hearts;
    double x;
    std::string cause;
    uint32_t seed;
};

struct Fade {
    int32_t type;
    double x;
    uint32_t seed;
};

// Where the player waited longest without a break.
struct Stretch {
    int32_t frames = 0;
    double from_x = 0, to_x = 0;
    uint32_t seed = 0;
};

struct Outcome {
    bool cleared = false;
    int32_t frames = 0;
    int32_t hearts_lost = 0;
    std::vector<Loss> losses;
    int32_t scroll_wait = 0, limit_wait = 0;  // frames pressed against the right edge, no enemy in view
    Stretch longest_wait;
    std::vector<Fade> fades;
    int32_t pop_ins = 0;  // stage objects that appeared inside the open view
};

struct StageReport {
    int32_t number = 0;
    int32_t runs = 0, cleared = 0;
    int64_t frames = 0;
    int32_t hearts_lost = 0;
    std::vector<Loss> losses;
    int64_t scroll_wait = 0, limit_wait = 0;
    Stretch longest_wait;
    std::vector<Fade> fades;
    int64_t pop_ins = 0;
};

std::string stage_label(int32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "stg_%02d (%s %d)", number, DIFFICULTY_NAMES[number / 10], number % 10 + 1);
    return text;
}

const char* enemy_name(int32_t type) {
    const char* name = enemy_type_name(type);
    return name ? name : "enemy";
}

// The enemy that touched the player: the nearest one still able to touch.
std::string toucher() {
    const Enemy* best = nullptr;
    double best_distance = 1e18;
    for (const Enemy& e : enemies) {
        if (e.type <= 0 || e.appear_mode != 0 || e.half_width < 0) continue;
        // One knocked out in the frame of its touch still counts, behind the active ones.
        const double d = std::abs(e.x - player.x) + std::abs(e.y - player.y) + (e.state != 0 ? 1e9 : 0);
        if (d < best_distance) {
            best_distance = d;
            best = &e;
        }
    }
    return best ? enemy_name(best->type) : "enemy";
}

bool enemy_in_view() {
    for (const Enemy& e : enemies)
        if (e.type > 0 && e.state == 0 && e.counts_as_enemy && std::abs(e.x - camera.x) < VIEW_HALF_W &&
            std::abs(e.y - camera.y) < VIEW_HALF_H)
            return true;
    return false;
}

std::string cause_of_loss(int32_t hurt_before) {
    if (time_left <= 0) return "time";
    if (player.hurt_timer > 0 && hurt_before == 0) return toucher();
    if (player.y > camera.y + FALL_LINE) return "fall";
    return "crush";
}

void begin_stage(int32_t number, uint32_t seed) {
    seed_random(seed);
    difficulty = number / 10;
    stage_index = number % 10;
    player.hearts = HEARTS_MAX;
    score = 0;
    scene = SCENE_GAMEPLAY;
    scene_enter = 1;
    media::headless::clear_played_sounds();
    media::headless::clear_music_log();
}

std::unique_ptr<playtest::Bot> make_bot(Strategy strategy, uint32_t seed) {
    switch (strategy) {
        case Strategy::flyer: return std::make_unique<playtest::Flyer>();
        case Strategy::camper: return std::make_unique<playtest::Camper>(seed);
        case Strategy::newcomer: break;
    }
    return std::make_unique<playtest::Newcomer>(seed);
}

Outcome play_stage(int32_t number, uint32_t seed, Strategy strategy) {
    begin_stage(number, seed);
    const std::unique_ptr<playtest::Bot> bot = make_bot(strategy, seed);
    Outcome out;
    bool fade_counted[ENEMY_SLOTS] = {};  // the slot's fade-in has been counted already
    bool was_live[STAGE_OBJECT_SLOTS] = {};
    Stretch wait{0, 0, 0, seed};
    int32_t limit_frames = -1;
    for (int32_t frame = 0;; ++frame) {
        const int32_t hearts_before = player.hearts, hurt_before = player.hurt_timer;
        const uint8_t held = scene == SCENE_GAMEPLAY && !scene_enter ? bot->buttons() : 0;
        runner::play_frame(held);
        if (limit_frames < 0) limit_frames = stage_data.time_limit * FRAMES_PER_SECOND + FRAMES_AFTER_TIME;
        out.frames = frame + 1;
        if (scene != SCENE_GAMEPLAY || frame >= limit_frames) break;
        if (player.hearts < hearts_before) {
            const int32_t lost = hearts_before - std::max(player.hearts, 0);
            out.hearts_lost += lost;
            out.losses.push_back({lost, player.x, cause_of_loss(hurt_before), seed});
        }
        if (player.dead) break;
        if (player.stage_cleared) {
            out.cleared = true;
            break;
        }
        // Waiting: pressed against the right edge with nothing on screen to fight.
        const bool pressed = (held & (1 << BUTTON_RIGHT)) && player.autopilot == AUTOPILOT_OFF &&
                             player.x >= camera.x + VIEW_HALF_W - EDGE_PRESSED;
        if (pressed && !enemy_in_view()) {
            ++(auto_scroll_flags > 0 ? out.scroll_wait : out.limit_wait);
            if (wait.frames++ == 0) wait.from_x = player.x;
            wait.to_x = player.x;
            if (wait.frames > out.longest_wait.frames) out.longest_wait = wait;
        } else {
            wait.frames = 0;
        }
        for (int32_t i = 0; i < ENEMY_SLOTS; ++i) {
            const Enemy& e = enemies[i];
            // A slot fades in once per spawn: it is freed before it can be spawned again.
            if (e.type <= 0 || e.appear_mode == 0 || !playtest::can_touch(e)) {
                fade_counted[i] = false;
                continue;
            }
            if (!fade_counted[i] && std::max(std::abs(e.x - player.x), std::abs(e.y - player.y)) < FADE_NEAR) {
                fade_counted[i] = true;
                out.fades.push_back({e.type, e.x, seed});
            }
        }
        for (int32_t i = 0; i < STAGE_OBJECT_SLOTS; ++i) {
            const StageObject& o = stage_objects[i];
            const bool live = o.type > 0;
            if (live && !was_live[i] && wipe_width == 0 &&
                std::abs(o.x - camera.view_x) < VIEW_HALF_W + o.sprite_w / 2.0 &&
                std::abs(o.y - camera.view_y) < VIEW_HALF_H + o.sprite_h / 2.0)
                ++out.pop_ins;
            was_live[i] = live;
        }
    }
    return out;
}

void add(StageReport& report, const Outcome& o) {
    ++report.runs;
    report.cleared += o.cleared;
    report.frames += o.frames;
    report.hearts_lost += o.hearts_lost;
    report.losses.insert(report.losses.end(), o.losses.begin(), o.losses.end());
    report.scroll_wait += o.scroll_wait;
    report.limit_wait += o.limit_wait;
    if (o.longest_wait.frames > report.longest_wait.frames) report.longest_wait = o.longest_wait;
    report.fades.insert(report.fades.end(), o.fades.begin(), o.fades.end());
    report.pop_ins += o.pop_ins;
}

double per_run_seconds(int64_t frames, int32_t runs) {
    return runs > 0 ? static_cast<double>(frames) / FRAMES_PER_SECOND / runs : 0;
}

double hearts_per_run(const StageReport& r) { return r.runs ? static_cast<double>(r.hearts_lost) / r.runs : 0; }

double waiting_seconds(const StageReport& r) { return per_run_seconds(r.scroll_wait + r.limit_wait, r.runs); }

// "walker x 812 (seed 1)", most of them; the rest as a count.
template <typename Item, typename Describe>
std::string listing(const std::vector<Item>& items, bool verbose, Describe describe) {
    constexpr size_t SHOWN = 8;
    std::string text;
    for (size_t i = 0; i < items.size() && (verbose || i < SHOWN); ++i) text += (i ? ", " : "") + describe(items[i]);
    if (!verbose && items.size() > SHOWN) text += ", and " + std::to_string(items.size() - SHOWN) + " more";
    return text;
}

void print_stage(const StageReport& r, bool verbose) {
    std::printf("%s: cleared %d of %d, %.1f s played per run\n", stage_label(r.number).c_str(), r.cleared, r.runs,
                per_run_seconds(r.frames, r.runs));
    std::printf("  hearts lost: %.2f per run", hearts_per_run(r));
    if (!r.losses.empty())
        std::printf(": %s", listing(r.losses, verbose, [](const Loss& l) {
                                char t[96];
                                std::snprintf(t, sizeof t, "%s%s at x %.0f (seed %u)", l.cause.c_str(),
                                              l.hearts > 1 ? (" x" + std::to_string(l.hearts)).c_str() : "", l.x,
                                              l.seed);
                                return std::string(t);
                            }).c_str());
    std::printf("\n  waiting pressed against the right edge: %.1f s per run (auto-scroll %.1f, limit %.1f)",
                waiting_seconds(r), per_run_seconds(r.scroll_wait, r.runs), per_run_seconds(r.limit_wait, r.runs));
    const Stretch& w = r.longest_wait;
    if (w.frames >= FRAMES_PER_SECOND / 2)
        std::printf(", longest %.1f s at x %.0f-%.0f (seed %u)", static_cast<double>(w.frames) / FRAMES_PER_SECOND,
                    w.from_x, w.to_x, w.seed);
    std::printf("\n");
    std::printf("  fade-ins within 48 px of the player: %zu", r.fades.size());
    if (!r.fades.empty())
        std::printf(": %s", listing(r.fades, verbose, [](const Fade& f) {
                                char t[64];
                                std::snprintf(t, sizeof t, "%s x %.0f (seed %u)", enemy_name(f.type), f.x, f.seed);
                                return std::string(t);
                            }).c_str());
    std::printf("\n  stage objects that appeared inside the view: %.1f per run\n",
                r.runs ? static_cast<double>(r.pop_ins) / r.runs : 0.0);
}

// The curve of a run: how much harder each stage is than the one before it, as hearts
// lost per run of that stage, and how often the last stages are cleared.
constexpr double STEP_MAX = 1.5;        // from one stage to the next in a run
constexpr double NEW_RUN_STEP_MAX = 1;  // from the last stage of a difficulty to the first of the next
// Runs of every seed in which the last stage of NORMAL and of HARD must be cleared, in eighths.
constexpr int32_t LAST_CLEARED_EIGHTHS[3] = {8, 4, 3};

// What breaks the curve among the stages played, one message each.
std::vector<std::string> curve_breaks(const std::vector<StageReport>& reports) {
    std::vector<std::string> breaks;
    char t[200];
    for (size_t i = 1; i < reports.size(); ++i) {
        const StageReport &before = reports[i - 1], &r = reports[i];
        const bool same_run = before.number / 10 == r.number / 10 && before.number + 1 == r.number;
        const bool next_run = before.number % 10 == 2 && r.number % 10 == 0 && before.number / 10 + 1 == r.number / 10;
        if (!same_run && !next_run) continue;
        const double step = hearts_per_run(r) - hearts_per_run(before);
        const double bound = same_run ? STEP_MAX : NEW_RUN_STEP_MAX;
        if (step > bound) {
            std::snprintf(t, sizeof t, "%s loses %.2f hearts per run more than %s (at most %.1f)",
                          stage_label(r.number).c_str(), step, stage_label(before.number).c_str(), bound);
            breaks.push_back(t);
        }
    }
    for (const StageReport& r : reports) {
        const int32_t d = r.number / 10;
        // EASY's three stages are all cleared every time; the others only at the run's end.
        if (d != 0 && r.number % 10 != 2) continue;
        if (r.cleared * 8 < LAST_CLEARED_EIGHTHS[d] * r.runs) {
            std::snprintf(t, sizeof t, "%s is cleared in %d of %d runs (at least %d in 8)",
                          stage_label(r.number).c_str(), r.cleared, r.runs, LAST_CLEARED_EIGHTHS[d]);
            breaks.push_back(t);
        }
    }
    return breaks;
}

// The assertions of --check; each failure is printed, and the result says if all held.
bool check(Strategy strategy, const std::vector<StageReport>& reports, const std::vector<int32_t>& missing,
           const double per_difficulty[3], const bool played[3]) {
    bool ok = true;
    auto fail = [&](const std::string& message) {
        std::printf("FAIL %s\n", message.c_str());
        ok = false;
    };
    for (int32_t number : missing) fail(stage_label(number) + ": not played, its file is missing");
    if (strategy != Strategy::newcomer) {
        // A shortcut seeker must never get through.
        for (const StageReport& r : reports)
            if (r.cleared > 0)
                fail(stage_label(r.number) + ": the " + STRATEGY_NAMES[static_cast<int>(strategy)] + " clears it in " +
                     std::to_string(r.cleared) + " of " + std::to_string(r.runs) + " runs");
        if (ok) std::printf("all checks hold\n");
        return ok;
    }
    for (const StageReport& r : reports) {
        const std::string name = stage_label(r.number);
        if (!r.fades.empty())
            fail(name + ": " + std::to_string(r.fades.size()) + " fade-ins within 48 px of the player");
        if (waiting_seconds(r) > WAIT_BOUND_SECONDS) {
            char t[160];
            std::snprintf(t, sizeof t, "%s: %.1f s per run waiting at the right edge, more than %.0f s", name.c_str(),
                          waiting_seconds(r), WAIT_BOUND_SECONDS);
            fail(t);
        }
        if (r.number == 0 && r.cleared < r.runs)
            fail(name + ": the newcomer clears it in only " + std::to_string(r.cleared) + " of " +
                 std::to_string(r.runs) + " runs");
    }
    for (int32_t d = 1; d < 3; ++d)
        if (played[d] && played[d - 1] && !(per_difficulty[d] > per_difficulty[d - 1]))
            fail(std::string("hearts lost per run do not rise from ") + DIFFICULTY_NAMES[d - 1] + " to " +
                 DIFFICULTY_NAMES[d]);
    for (const std::string& b : curve_breaks(reports)) fail("the curve: " + b);
    if (ok) std::printf("all checks hold\n");
    return ok;
}

[[noreturn]] void usage_error(const std::string& message) {
    std::cerr << "vorlank-playtest: " << message
              << "\nusage: vorlank-playtest [--seeds N] [--stage NN] [--strategy newcomer|flyer|camper] [--check] "
                 "[--verbose] DATA_DIR\n";
    std::exit(2);
}

int32_t number_argument(const char* option, const char* text, int32_t low, int32_t high) {
    int32_t value = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, problem] = std::from_chars(text, end, value);
    if (problem != std::errc() || stop != end || value < low || value > high)
        usage_error(std::string(option) + " needs a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + text + "'");
    return value;
}

Strategy strategy_argument(const std::string& text) {
    for (int i = 0; i < 3; ++i)
        if (text == STRATEGY_NAMES[i]) return static_cast<Strategy>(i);
    usage_error("--strategy takes newcomer, flyer or camper, not '" + text + "'");
}

// The game reads data/ from its working directory: a scratch directory links to the data.
std::filesystem::path enter_scratch(const std::filesystem::path& data_dir) {
    std::error_code error;
    const std::filesystem::path data = std::filesystem::absolute(data_dir, error);
    if (!std::filesystem::exists(data / "stg_00", error))
        usage_error(data_dir.string() + ": no stg_00 in it; give the data directory");
    char pattern[] = "/tmp/vorlank-playtest.XXXXXX";
    if (mkdtemp(pattern) == nullptr) usage_error("cannot make a scratch directory in /tmp");
    const std::filesystem::path scratch = pattern;
    std::filesystem::create_directory_symlink(data, scratch / "data", error);
    if (error || chdir(scratch.c_str()) != 0) usage_error("cannot prepare the scratch directory " + scratch.string());
    return scratch;
}

}  // namespace

int main(int argc, char** argv) {
    int32_t seeds = DEFAULT_SEEDS, only_stage = -1;
    bool check_mode = false, verbose = false;
    Strategy strategy = Strategy::newcomer;
    const char* data_dir = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--seeds" || arg == "--stage" || arg == "--strategy") && i + 1 >= argc)
            usage_error(arg + " needs a value");
        if (arg == "--seeds") seeds = number_argument("--seeds", argv[++i], 1, MAX_SEEDS);
        else if (arg == "--stage") only_stage = number_argument("--stage", argv[++i], 0, 22);
        else if (arg == "--strategy") strategy = strategy_argument(argv[++i]);
        else if (arg == "--check") check_mode = true;
        else if (arg == "--verbose") verbose = true;
        else if (arg.size() > 1 && arg[0] == '-') usage_error("unknown option '" + arg + "'");
        else if (data_dir != nullptr) usage_error("more than one data directory");
        else data_dir = argv[i];
    }
    if (data_dir == nullptr) usage_error("no data directory given");
    if (only_stage >= 0 &&
        std::find(std::begin(STAGE_NUMBERS), std::end(STAGE_NUMBERS), only_stage) == std::end(STAGE_NUMBERS))
        usage_error("--stage takes one of 0, 1, 2, 10, 11, 12, 20, 21, 22");
    const std::filesystem::path scratch = enter_scratch(data_dir);

    media::headless::set_recording(false);
    runner::Script start;
    start.start = runner::StartPoint::gameplay;
    runner::begin_run(start);

    std::vector<StageReport> reports;
    std::vector<int32_t> missing;
    double hearts[3] = {}, per_difficulty[3] = {};
    int32_t stages_played[3] = {};
    bool played[3] = {};
    for (int32_t number : STAGE_NUMBERS) {
        if (only_stage >= 0 && number != only_stage) continue;
        // The game would play whatever stage it loaded before in place of a missing one.
        char file[16];
        std::snprintf(file, sizeof file, "data/stg_%02d", number);
        if (!std::filesystem::is_regular_file(file)) {
            std::printf("%s: no %s in the data directory; not played\n", stage_label(number).c_str(), file + 5);
            missing.push_back(number);
            continue;
        }
        StageReport report;
        report.number = number;
        for (int32_t seed = 1; seed <= seeds; ++seed)
            add(report, play_stage(number, static_cast<uint32_t>(seed), strategy));
        print_stage(report, verbose);
        std::fflush(stdout);
        hearts[number / 10] += report.hearts_lost;
        ++stages_played[number / 10];
        reports.push_back(report);
    }
    std::printf("hearts lost per run of three stages (each stage from three hearts):");
    for (int32_t d = 0; d < 3; ++d) {
        if (stages_played[d] == 0) continue;
        played[d] = true;
        // A run has three stages; a partial selection is scaled to the stages played.
        per_difficulty[d] = hearts[d] / seeds * 3 / stages_played[d];
        std::printf(" %s %.2f", DIFFICULTY_NAMES[d], per_difficulty[d]);
    }
    std::printf("\n");
    if (strategy == Strategy::newcomer) {
        const std::vector<std::string> breaks = curve_breaks(reports);
        std::printf("the curve: %s\n", breaks.empty() ? "holds" : "breaks");
        for (const std::string& b : breaks) std::printf("  %s\n", b.c_str());
    }

    std::error_code ignored;
    std::filesystem::remove(scratch / "data", ignored);
    std::filesystem::remove_all(scratch, ignored);
    if (check_mode) return check(strategy, reports, missing, per_difficulty, played) ? 0 : 1;
    return 0;
}
