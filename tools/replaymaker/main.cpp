// vorlank-replaymaker: searches for a run that clears the three stages of a difficulty
// without taking a hit, and writes one runner script per stage.
//   vorlank-replaymaker DIFFICULTY SEED OUT_DIR      (run where data/ is)
// The bot plays a chunk of frames under one behaviour at a time; when a chunk ends in a
// hit or a death, the game is put back to the chunk's start (save_snapshot /
// restore_snapshot) and the next behaviour is tried, backing up further when none works.
// The script of stage 1 and 2 starts with the random state found at that stage's start,
// so each script plays alone exactly as it does within the run.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bot.h"
#include "core/core_state.h"
#include "core/run_state.h"
#include "core/scene.h"
#include "platform/media/headless.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "play.h"
#include "script.h"
#include "shell/snapshot.h"
#include "world/enemies/enemies.h"
#include "world/player/player.h"
#include "world/stage/camera.h"
#include "world/stage/formations.h"
#include "world/stage/stage_file.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;

constexpr int32_t CHUNK_FRAMES = 10;
constexpr size_t MAX_NODES = 120;         // how far back the search may go, in chunks
constexpr int64_t CHUNK_BUDGET = 200000;  // chunks simulated per stage before giving up
constexpr int32_t BEHAVIOUR_ORDER[replay::BEHAVIOURS] = {0, 7, 8, 1, 2, 3, 4, 5, 6};

struct Node {
    std::unique_ptr<GameSnapshot> snapshot;
    uint32_t ticks;
    size_t frame_count;  // recorded frames before this chunk
    int32_t next_behaviour = 0;
};

enum class Outcome { going, failed, stage_done };

constexpr double WALK_SPEED = 2.4;
constexpr double TIME_MARGIN_FRAMES = 5 * 60;

double goal_x() {
    for (int32_t i = 0; i < stage_data.event_count; ++i)
        if (stage_data.events[i].kind == EVENT_CAMERA_PAN && stage_data.events[i].param / 10 == 2)
            return stage_data.events[i].x;
    return 0;
}

bool stage_over(int32_t stage) { return stage < 2 ? stage_index == stage + 1 : scene == SCENE_RESULTS; }

Outcome play_chunk(int32_t behaviour, int32_t stage, std::vector<uint8_t>& frames) {
    for (int32_t f = 0; f < CHUNK_FRAMES; ++f) {
        const uint8_t previous = frames.empty() ? 0 : frames.back();
        const uint8_t held = scene == SCENE_GAMEPLAY ? replay::bot_buttons(behaviour, previous) : 0;
        runner::play_frame(held);
        frames.push_back(held);
        if (player.hearts < HEARTS_MAX || player.dead) return Outcome::failed;
        if (stage_over(stage)) return Outcome::stage_done;
    }
    // Dawdling fails too: the time left must cover the way to the goal with a margin.
    const double way = goal_x() - camera.x;
    if (scene == SCENE_GAMEPLAY && way > 0 && time_left < (way / WALK_SPEED) + TIME_MARGIN_FRAMES)
        return Outcome::failed;
    return Outcome::going;
}

Node make_node(size_t frame_count) {
    Node node;
    node.snapshot = std::make_unique<GameSnapshot>();
    save_snapshot(*node.snapshot);
    node.ticks = node.snapshot->clock_ticks;
    node.frame_count = frame_count;
    return node;
}

// What is left on the field says what the bot could not get past.
void report_failure(int32_t stage, const char* why) {
    std::cerr << "stage " << stage_number_for(difficulty, stage) << ": " << why << "; camera x " << camera.x
              << ", goal reached " << goal_reached << ", " << time_left / 60 << " s left; player at " << player.x
              << ", " << player.y << "\n";
    for (const Enemy& e : enemies)
        if (e.type > 0)
            std::cerr << "  enemy " << e.type << " at " << e.x << ", " << e.y << " with " << e.hit_points
                      << " hit points\n";
    for (const Formation& f : formations)
        if (f.type > 0) std::cerr << "  formation " << f.type << " at " << f.x << ", entry " << f.cursor << "\n";
}

// Plays one stage from the current state; the stage's frames are appended to frames.
bool search_stage(int32_t stage, std::vector<uint8_t>& frames) {
    std::deque<Node> nodes;
    nodes.push_back(make_node(frames.size()));
    int64_t budget = CHUNK_BUDGET;
    while (budget-- > 0) {
        Node& node = nodes.back();
        if (node.next_behaviour >= replay::BEHAVIOURS) {
            nodes.pop_back();
            if (nodes.empty()) {
                report_failure(stage, "every behaviour fails");
                return false;
            }
            ++nodes.back().next_behaviour;
            continue;
        }
        restore_snapshot(*node.snapshot);
        media::headless::set_ticks(node.ticks);
        frames.resize(node.frame_count);
        const Outcome outcome = play_chunk(BEHAVIOUR_ORDER[node.next_behaviour], stage, frames);
        if (outcome == Outcome::stage_done) return true;
        if (outcome == Outcome::failed) {
            ++node.next_behaviour;
            continue;
        }
        nodes.push_back(make_node(frames.size()));
        if (nodes.size() > MAX_NODES) nodes.pop_front();
    }
    report_failure(stage, "the search budget is spent");
    return false;
}

bool write_script(const std::string& path, uint32_t seed, int32_t run_difficulty, int32_t stage,
                  const std::vector<uint8_t>& frames, size_t first, size_t last) {
    std::ofstream out(path);
    out << runner::SCRIPT_MAGIC << " " << runner::SCRIPT_VERSION << "\n"
        << "# Clears stage " << stage_number_for(run_difficulty, stage)
        << " without a hit; made by vorlank-replaymaker.\n"
        << "seed " << seed << "\ndifficulty " << run_difficulty << "\nstart gameplay\nstage " << stage << "\n";
    for (size_t i = first; i < last;) {
        size_t j = i;
        while (j < last && frames[j] == frames[i]) ++j;
        out << (j - i) << " " << runner::button_letters(frames[i]) << "\n";
        i = j;
    }
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: vorlank-replaymaker DIFFICULTY SEED OUT_DIR\n";
        return 2;
    }
    const int32_t run_difficulty = std::atoi(argv[1]);
    const uint32_t seed = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const std::string out_dir = argv[3];

    runner::Script script;
    script.seed = seed;
    script.difficulty = run_difficulty;
    script.start = runner::StartPoint::gameplay;
    runner::begin_run(script);
    media::headless::set_recording(false);
    if (random_state != seed) {
        std::cerr << "the start-up drew random numbers; a stage script could not start alone\n";
        return 1;
    }

    std::vector<uint8_t> frames;
    uint32_t stage_seed = seed;
    for (int32_t stage = 0; stage < 3; ++stage) {
        const size_t first = frames.size();
        if (!search_stage(stage, frames)) {
            std::cerr << "stage " << stage_number_for(run_difficulty, stage) << ": no clearing run found\n";
            return 1;
        }
        media::headless::clear_played_sounds();
        char name[32];
        std::snprintf(name, sizeof name, "/stg_%02d.script", stage_number_for(run_difficulty, stage));
        if (!write_script(out_dir + name, stage_seed, run_difficulty, stage, frames, first, frames.size())) {
            std::cerr << out_dir << name << ": cannot be written\n";
            return 1;
        }
        std::cout << name + 1 << ": " << frames.size() - first << " frames, score " << score << "\n";
        stage_seed = random_state;
    }
    return 0;
}
