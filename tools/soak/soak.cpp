// The soak: a monkey with a bias toward useful play runs whole runs of every difficulty
// through the real game loop on the headless backend, and every invariant of the tables
// is checked after every frame.
//   vorlank-soak --data DIR [--frames N] [--seed S]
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

#include "core/resources.h"
#include "core/run_state.h"
#include "core/save.h"
#include "core/scene.h"
#include "invariants.h"
#include "platform/input.h"
#include "platform/media/headless.h"
#include "platform/random.h"
#include "platform/window.h"
#include "screens/title_scene.h"
#include "shell/dispatch.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"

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

struct Figures {
    long long frames = 0, gameplay_frames = 0;
    long long runs[3] = {0, 0, 0};
    long long stages_started = 0, results_reached = 0, game_overs = 0, rankings = 0;
    long long best_score = 0;
    long long broken_frames = 0;
    long long deaths_time = 0, deaths_fall = 0, deaths_other = 0;  // how the last heart went
};

}  // namespace

int main(int argc, char** argv) {
    long long frame_limit = 100000;
    uint32_t seed = 1;
    std::string data_dir;
    bool keep_going = false;  // report each kind of broken invariant once and play on
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) frame_limit = std::atoll(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc) seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--data" && i + 1 < argc) data_dir = argv[++i];
        else if (arg == "--keep-going") keep_going = true;
        else {
            std::fprintf(stderr, "usage: vorlank-soak --data DIR [--frames N] [--seed S] [--keep-going]\n");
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
    const auto started = std::chrono::steady_clock::now();
    for (long long frame = 0; frame < frame_limit; ++frame) {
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
        apply(keys);
        update_buttons();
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
            if (previous_scene == SCENE_TITLE) {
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

        const std::string problem = soak::check_invariants(before, entered_stage);
        if (!problem.empty()) {
            ++figures.broken_frames;
            const std::string kind = problem.substr(0, problem.find(" ("));
            if (reported.insert(kind).second)
                std::fprintf(stderr, "vorlank-soak: frame %lld (scene %d, difficulty %d, stage %d): %s\n", frame,
                             scene, difficulty, stage_number, problem.c_str());
            if (!keep_going) break;
        }
        if (score > figures.best_score) figures.best_score = score;
        previous_scene = scene;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("soak: %lld frames (%lld in play) in %.1f s, runs EASY %lld NORMAL %lld HARD %lld, "
                "stages started %lld, results reached %lld, game overs %lld, rankings %lld, best score %lld: %s\n",
                figures.frames, figures.gameplay_frames, seconds, figures.runs[0], figures.runs[1], figures.runs[2],
                figures.stages_started, figures.results_reached, figures.game_overs, figures.rankings,
                figures.best_score,
                figures.broken_frames == 0 ? "every invariant held" : "INVARIANTS BROKEN");
    std::printf("soak: last hearts lost to the time limit %lld, to a fall %lld, to enemies or the view edge %lld\n",
                figures.deaths_time, figures.deaths_fall, figures.deaths_other);
    if (figures.broken_frames > 0) std::printf("soak: %lld frames broke an invariant\n", figures.broken_frames);
    std::filesystem::remove_all(scratch, error);
    return figures.broken_frames == 0 ? 0 : 1;
}
