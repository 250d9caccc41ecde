// The soak: a monkey with a bias toward useful play runs whole runs of every difficulty
// through the real game loop on the headless backend, and every invariant of the tables
// is checked after every frame. Every other run chosen on the title plays the clearing
// replays instead (read from --replays DIR at start-up), alternately the whole run and
// its last stage alone, so that the results page, its score entry and the save it writes
// are soaked too; the score table and the file are checked each time.
//   vorlank-soak --data DIR [--replays DIR] [--frames N] [--seed S] [--keep-going]
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "invariants.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "platform/window.h"
#include "screens/results_scene.h"
#include "screens/screens_state.h"
#include "screens/title_scene.h"
#include "script.h"
#include "shell/dispatch.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;

constexpr int KEY_LEFT = 276, KEY_RIGHT = 275, KEY_UP = 273, KEY_DOWN = 274, KEY_Z = 122, KEY_X = 120;

struct Keys {
    bool left = false, right = false, up = false, down = false, jump = false, attack = false;
};

// Plays like an impatient but willing player who glances at the screen: mostly forward,
// flapping to stay in the upper part of the view, slashing at enemies in reach, sometimes
// diving, charging the special or backing off, and now and then mashing anything. Every
// other run it plays blind instead, which loses far more hearts to falls and the view's
// edge and so reaches the deaths that an attentive player rarely sees.
class Monkey {
public:
    explicit Monkey(uint32_t seed) : random_(seed) {}

    Keys play(int frame) {
        Keys keys;
        if (--steer_left_ <= 0) {
            const int roll = pick(100);
            steer_ = roll < 75 ? 1 : roll < 87 ? -1 : 0;
            steer_left_ = 10 + pick(70);
        }
        keys.right = steer_ > 0;
        keys.left = steer_ < 0;
        if (!blind_ && player.x < camera.x - VIEW_EDGE_MARGIN) {  // keep clear of the closing edge
            keys.left = false;
            keys.right = true;
        }
        if (!blind_ && player.x > camera.x + VIEW_EDGE_MARGIN) keys.right = false;
        const bool low = !blind_ && (player.y > camera.y + HOVER_BELOW_CENTRE || player.vy > FALLING_FAST);
        if (low ? pick(100) < 80 : frame % (14 + pick(30)) == 0) keys.jump = (frame & 1) == 0;
        if (charge_left_ > 0) {
            --charge_left_;
            keys.attack = true;
        } else if (!blind_ && enemy_in_reach() ? pick(100) < 70 : pick(100) < 18) {
            keys.attack = (frame & 1) == 0;
            const bool charged = player.gauge >= SPECIAL_GAUGE;
            if (pick(100) < (blind_ ? 6 : charged ? 25 : 4)) charge_left_ = 20 + pick(6);
        }
        keys.down = !low && pick(100) < (blind_ ? 8 : 4);
        if (pick(1000) < 15) {  // mashing
            keys.left = pick(2) == 0;
            keys.right = pick(2) == 0;
            keys.up = pick(2) == 0;
            keys.down = pick(2) == 0;
            keys.jump = pick(2) == 0;
            keys.attack = pick(2) == 0;
        }
        return keys;
    }

    void set_blind(bool blind) { blind_ = blind; }

    // A menu press lasts one frame and is followed by a released frame.
    bool press(int frame) { return frame % 2 == 0; }

private:
    static constexpr double HOVER_BELOW_CENTRE = 10;
    static constexpr double FALLING_FAST = 2.0;
    static constexpr double REACH_X = 70, REACH_Y = 40;
    static constexpr double VIEW_EDGE_MARGIN = 110;
    static constexpr int32_t SPECIAL_GAUGE = 3;

    static bool enemy_in_reach() {
        for (const Enemy& e : enemies) {
            if (e.type <= 0 || e.state != 0 || e.counts_as_enemy == 0) continue;
            if (std::abs(e.x - player.x) < REACH_X && std::abs(e.y - player.y) < REACH_Y) return true;
        }
        return false;
    }
    int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    std::mt19937 random_;
    int steer_ = 1, steer_left_ = 0, charge_left_ = 0;
    bool blind_ = false;
};

void apply(const Keys& keys) {
    media::headless::set_key(KEY_LEFT, keys.left);
    media::headless::set_key(KEY_RIGHT, keys.right);
    media::headless::set_key(KEY_UP, keys.up);
    media::headless::set_key(KEY_DOWN, keys.down);
    media::headless::set_key(KEY_Z, keys.jump);
    media::headless::set_key(KEY_X, keys.attack);
}

void apply_held(uint8_t held) {
    Keys keys;
    keys.left = (held >> BUTTON_LEFT) & 1u;
    keys.right = (held >> BUTTON_RIGHT) & 1u;
    keys.up = (held >> BUTTON_UP) & 1u;
    keys.down = (held >> BUTTON_DOWN) & 1u;
    keys.jump = (held >> BUTTON_JUMP) & 1u;
    keys.attack = (held >> BUTTON_ATTACK) & 1u;
    apply(keys);
}

constexpr int32_t RUN_STAGES = 3;

// The clearing replays as the files hold them now: a difficulty counts only with all
// three of its scripts readable and made for it.
struct ClearingReplays {
    bool complete[DIFFICULTIES] = {false, false, false};
    runner::Script scripts[DIFFICULTIES][RUN_STAGES];
};

bool read_text(const std::filesystem::path& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return true;
}

ClearingReplays read_replays(const std::string& dir) {
    ClearingReplays replays;
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        replays.complete[d] = true;
        for (int32_t index = 0; index < RUN_STAGES; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "stg_%d%d.script", static_cast<int>(d), static_cast<int>(index));
            const std::filesystem::path path = std::filesystem::path(dir) / name;
            std::string text, error;
            runner::Script& script = replays.scripts[d][index];
            if (!read_text(path, text)) {
                error = "cannot be read";
            } else if (!runner::parse_script(text, script, error)) {
            } else if (script.start != runner::StartPoint::gameplay || script.difficulty != d ||
                       script.stage != index || script.frames.empty()) {
                error = "is not a clearing replay of this stage";
            }
            if (!error.empty()) {
                std::fprintf(stderr, "vorlank-soak: %s: %s; no replayed runs of difficulty %d\n", path.c_str(),
                             error.c_str(), static_cast<int>(d));
                replays.complete[d] = false;
                break;
            }
        }
    }
    return replays;
}

// The replayed run under way: which scripts, and how far into them.
struct Replay {
    int32_t difficulty = -1;  // -1: the monkey plays
    int32_t stage = 0;
    size_t frame = 0;
};

// The score table and the file after the results page entered a run. before is the
// table and score as the page found them.
std::string check_results_entry(const SaveData& before, int32_t run_difficulty, int32_t run_score) {
    char text[160];
    if (run_difficulty < 0 || run_difficulty >= DIFFICULTIES) return "";
    SaveData expected = before;
    const SaveData kept = save_data;
    save_data = expected;
    const int32_t rank = insert_score(run_difficulty, run_score);
    expected = save_data;
    save_data = kept;
    if (rank != new_rank) {
        std::snprintf(text, sizeof text, "results rank %d, the table says %d (score %d)", new_rank, rank, run_score);
        return text;
    }
    expected.cleared[run_difficulty] = 1;
    if (std::memcmp(&expected, &save_data, sizeof expected) != 0)
        return "results changed more of the save than the run";
    for (int32_t d = 0; d < DIFFICULTIES; ++d) {
        for (int32_t r = 1; r < SCORE_ROWS; ++r) {
            if (save_data.high_scores[d][r - 1] < save_data.high_scores[d][r]) return "a score table is out of order";
        }
    }
    return "";
}

// The file holds exactly the record in memory.
bool save_file_matches() {
    std::string bytes;
    if (!read_text(SAVE_PATH, bytes) || bytes.size() != static_cast<size_t>(SAVE_FILE_SIZE)) return false;
    uint8_t record[SAVE_FILE_SIZE];
    encode_save(save_data, record);
    return std::memcmp(record, bytes.data(), sizeof record) == 0;
}

struct Figures {
    long long frames = 0, gameplay_frames = 0;
    long long runs[3] = {0, 0, 0};
    long long stages_started = 0, results_reached = 0, game_overs = 0, rankings = 0;
    long long best_score = 0;
    long long broken_frames = 0;
    long long deaths_time = 0, deaths_fall = 0, deaths_other = 0;  // how the last heart went
    long long replayed_runs = 0, replays_cleared = 0, replays_diverged = 0;
    long long results_entries = 0, save_writes = 0;  // writes checked against the file
};

}  // namespace

int main(int argc, char** argv) {
    long long frame_limit = 100000;
    uint32_t seed = 1;
    std::string data_dir;
    bool keep_going = false;  // report each kind of broken invariant once and play on
    std::string replay_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) frame_limit = std::atoll(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc) seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--data" && i + 1 < argc) data_dir = argv[++i];
        else if (arg == "--keep-going") keep_going = true;
        else if (arg == "--replays" && i + 1 < argc) replay_dir = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: vorlank-soak --data DIR [--replays DIR] [--frames N] [--seed S] [--keep-going]\n");
            return 2;
        }
    }
    if (data_dir.empty()) {
        std::fprintf(stderr, "vorlank-soak: --data DIR is needed (the generated data directory)\n");
        return 2;
    }
    // Play in a scratch directory, so the soak's own "save" never touches a player's.
    std::error_code error;
    const std::filesystem::path data = std::filesystem::absolute(data_dir, error);
    const ClearingReplays replays = replay_dir.empty() ? ClearingReplays{} : read_replays(replay_dir);
    std::string pattern = (std::filesystem::temp_directory_path() / "vorlank-soak-XXXXXX").string();
    char* scratch = pattern.data();
    if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) {
        std::perror("vorlank-soak: scratch directory");
        return 1;
    }
    std::filesystem::create_directory_symlink(data, "data", error);
    if (error) {
        std::fprintf(stderr, "vorlank-soak: cannot link %s as data: %s\n", data.c_str(), error.message().c_str());
        return 1;
    }

    media::headless::reset();
    media::headless::set_recording(false);
    seed_random(seed);
    init_platform("Vorlank", 640, 480, 0, 1);
    load_resources();
    save_data.cleared[0] = save_data.cleared[1] = 1;  // a player who has unlocked HARD

    Monkey monkey(seed);
    Figures figures;
    std::set<std::string> reported;
    static soak::Before before;
    int previous_scene = scene;
    int run_difficulty = 0;
    long long choices = 0;
    Replay replay;
    long long runs_chosen = 0;
    bool run_chosen = false;  // the title has just started a run, whose first frame is next
    static SaveData table_before;
    const auto started = std::chrono::steady_clock::now();
    for (long long frame = 0; frame < frame_limit; ++frame) {
        // A run chosen on the title: every other one is replayed where the replays allow,
        // alternately whole and from its last stage, seeded as its first script was made.
        if (run_chosen && runs_chosen++ % 2 == 1 && scene == SCENE_GAMEPLAY && scene_enter == 1 && difficulty >= 0 &&
            difficulty < DIFFICULTIES && replays.complete[difficulty]) {
            replay = Replay{difficulty, figures.replayed_runs % 2 == 0 ? 0 : RUN_STAGES - 1, 0};
            stage_index = replay.stage;
            seed_random(replays.scripts[replay.difficulty][replay.stage].seed);
            ++figures.replayed_runs;
        }
        Keys keys;
        const int now_frame = static_cast<int>(frame);
        // Every seventh visit to the menu looks at the ranking instead of playing.
        const int wanted = choices % 7 == 6 ? MENU_RANKING : run_difficulty;
        switch (scene) {
            case SCENE_TITLE:
                if (menu_open == 0 || difficulty == wanted) keys.jump = monkey.press(now_frame);
                else keys.down = monkey.press(now_frame);
                break;
            case SCENE_GAMEPLAY: keys = monkey.play(now_frame); break;
            case SCENE_RESULTS:
            case SCENE_RANKING: keys.jump = now_frame % 40 == 0; break;
            default: break;
        }
        if (replay.difficulty >= 0) {
            const runner::Script& script = replays.scripts[replay.difficulty][replay.stage];
            apply_held(script.frames[replay.frame]);
        } else {
            apply(keys);
        }
        update_buttons();
        const bool entering_results = scene == SCENE_RESULTS && scene_enter == 1;
        if (entering_results) table_before = save_data;
        const bool entering_logo = scene == SCENE_LOGO && scene_enter == 1;
        const bool in_run = scene == SCENE_GAMEPLAY && scene_enter == 0;
        const int hearts_before = player.hearts;
        const bool entering_stage = scene == SCENE_GAMEPLAY && scene_enter == 1;
        soak::take_before(before, in_run);
        run_scene_frame();
        const bool entered_stage = entering_stage && scene == SCENE_GAMEPLAY;
        if (entered_stage) ++figures.stages_started;
        media::headless::advance_ticks(frame % 3 == 2 ? 16 : 17);
        ++figures.frames;

        if (scene == SCENE_GAMEPLAY) {
            ++figures.gameplay_frames;
            run_chosen = previous_scene == SCENE_TITLE;
            if (run_chosen) {
                ++figures.runs[run_difficulty];
                ++choices;
                monkey.set_blind(choices % 2 == 0);
            }
        }
        if (in_run && hearts_before > 0 && player.hearts == 0) {
            if (time_left == 0) ++figures.deaths_time;
            else if (player.y > camera.y + 140) ++figures.deaths_fall;
            else ++figures.deaths_other;
        }
        if (scene == SCENE_RANKING && previous_scene == SCENE_TITLE) {
            ++figures.rankings;
            ++choices;
        }
        if (scene == SCENE_RESULTS && previous_scene == SCENE_GAMEPLAY) ++figures.results_reached;
        if (scene == SCENE_TITLE && previous_scene == SCENE_GAMEPLAY) {
            ++figures.game_overs;
            run_difficulty = (run_difficulty + 1) % 3;
        }
        if (scene == SCENE_LOGO && previous_scene == SCENE_RESULTS) run_difficulty = (run_difficulty + 1) % 3;

        if (replay.difficulty >= 0) {
            // The last stage's clear leads to the results page: the replay is done. One
            // that is hurt, leaves play or ends a script elsewhere than at the next stage
            // has lost its way and hands the run back to the monkey.
            const bool last_stage = replay.stage == RUN_STAGES - 1;
            const bool script_ended = ++replay.frame == replays.scripts[replay.difficulty][replay.stage].frames.size();
            if (last_stage && scene == SCENE_RESULTS) {
                ++figures.replays_cleared;
                replay = Replay{};
            } else if (player.hearts < HEARTS_MAX || scene != SCENE_GAMEPLAY ||
                       (script_ended && (last_stage || stage_index != replay.stage + 1))) {
                ++figures.replays_diverged;
                replay = Replay{};
            } else if (script_ended) {
                replay.frame = 0;
                ++replay.stage;
            }
        }
        std::string problem = soak::check_invariants(before, entered_stage);
        if (problem.empty() && entering_results) {
            ++figures.results_entries;
            problem = check_results_entry(table_before, difficulty, score);
            if (problem.empty() && !save_file_matches()) problem = "the results page did not write the save";
            if (problem.empty()) ++figures.save_writes;
        }
        if (problem.empty() && entering_logo) {
            if (!save_file_matches()) problem = "the logo did not write the save";
            else ++figures.save_writes;
        }
        if (!problem.empty()) {
            ++figures.broken_frames;
            const std::string kind = problem.substr(0, problem.find(" ("));
            if (reported.insert(kind).second)
                std::fprintf(stderr, "vorlank-soak: frame %lld (scene %d, difficulty %d, stage %d): %s\n", frame, scene,
                             difficulty, stage_number, problem.c_str());
            if (!keep_going) break;
        }
        if (score > figures.best_score) figures.best_score = score;
        previous_scene = scene;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "soak: %lld frames (%lld in play) in %.1f s, runs EASY %lld NORMAL %lld HARD %lld, "
        "stages started %lld, results reached %lld, game overs %lld, rankings %lld, best score %lld: %s\n",
        figures.frames, figures.gameplay_frames, seconds, figures.runs[0], figures.runs[1], figures.runs[2],
        figures.stages_started, figures.results_reached, figures.game_overs, figures.rankings, figures.best_score,
        figures.broken_frames == 0 ? "every invariant held" : "INVARIANTS BROKEN");
    std::printf("soak: last hearts lost to the time limit %lld, to a fall %lld, to enemies or the view edge %lld\n",
                figures.deaths_time, figures.deaths_fall, figures.deaths_other);
    std::printf(
        "soak: replayed runs %lld (cleared to the results %lld, lost their way %lld), results pages %lld, "
        "save writes checked against the file %lld\n",
        figures.replayed_runs, figures.replays_cleared, figures.replays_diverged, figures.results_entries,
        figures.save_writes);
    if (figures.broken_frames > 0) std::printf("soak: %lld frames broke an invariant\n", figures.broken_frames);
    std::filesystem::remove_all(scratch, error);
    return figures.broken_frames == 0 ? 0 : 1;
}
