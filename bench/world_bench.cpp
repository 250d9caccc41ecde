// The game's own work per frame on the headless backend: one world update and the
// building of one drawn frame, at full load and at moments of a real stage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "budget_report.h"
#include "effects/effects.h"
#include "enemies/enemies.h"
#include "fixture.h"
#include "platform/media/headless.h"
#include "platform/window.h"
#include "player/attack_boxes.h"
#include "shell/snapshot.h"
#include "stage/formations.h"
#include "stage/stage_flow.h"
#include "stage/stage_objects.h"
#include "stage/world_draw.h"

namespace {

using namespace vorlank;
using Clock = std::chrono::steady_clock;

constexpr uint32_t FULL_LOAD_SEED = 7;
constexpr uint32_t MOMENTS_SEED = 11;

GameSnapshot full_load;
std::vector<GameSnapshot> full_loads;
std::vector<GameSnapshot> moments;

using Timed = void (*)(benchmark::State&, const std::vector<GameSnapshot>*);

void register_timed(const char* name, Timed body, const std::vector<GameSnapshot>* from) {
    benchmark::RegisterBenchmark(name, body, from)
        ->UseManualTime()
        ->MinTime(bench::MIN_TIME_SECONDS)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(bench::REPETITIONS)
        ->ReportAggregatesOnly(true);
}

template <typename Table>
int32_t live_slots(const Table& table) {
    int32_t live = 0;
    for (const auto& slot : table) {
        if constexpr (requires { slot.kind; }) {
            live += slot.kind > 0;
        } else {
            live += slot.type > 0;
        }
    }
    return live;
}

// The full load is what the budget is sized for: say so if the fixture fell short.
void describe_full_load() {
    int32_t colliding = 0;
    for (const Enemy& enemy : enemies) colliding += enemy.type > 0 && enemy.uses_stage_collision == 1;
    std::printf("full load: %d colliding enemies, %d stage objects, %d attack boxes, %d effects, %d formations\n",
                colliding, live_slots(stage_objects), live_slots(attack_boxes), live_slots(effects),
                live_slots(formations));
}

// One update from the same state every time: the restore is not timed.
void world_update(benchmark::State& state, const std::vector<GameSnapshot>* from) {
    size_t next = 0;
    for (auto _ : state) {
        restore_snapshot((*from)[next]);
        next = (next + 1) % from->size();
        const auto start = Clock::now();
        update_world();
        const auto stop = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

void draw_frame(benchmark::State& state, const std::vector<GameSnapshot>* from) {
    size_t next = 0;
    for (auto _ : state) {
        restore_snapshot((*from)[next]);
        next = (next + 1) % from->size();
        const auto start = Clock::now();
        clear_screen();
        draw_world();
        present_screen();
        const auto stop = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    media::headless::set_recording(false);  // as the runner: quads are only counted
    bench::start_game();
    moments = bench::typical_moments(MOMENTS_SEED);
    std::printf("typical moments: %zu snapshots of EASY stage 1\n", moments.size());
    bench::build_full_load(FULL_LOAD_SEED);
    describe_full_load();
    save_snapshot(full_load);
    full_loads.push_back(full_load);
    if (moments.empty()) moments.push_back(full_load);

    register_timed("world_update/full_load", world_update, &full_loads);
    register_timed("world_update/typical", world_update, &moments);
    register_timed("draw_headless/full_load", draw_frame, &full_loads);
    register_timed("draw_headless/typical", draw_frame, &moments);

    bench::BudgetReporter reporter({
        {"world_update/full_load", "world update, full load", 0.5},
        {"world_update/typical", "world update, typical moment of EASY stage 1", 0.05},
        {"draw_headless/full_load", "frame building (headless), full load", 1.0},
        {"draw_headless/typical", "frame building (headless), typical moment", 0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_summary();
    benchmark::Shutdown();
    return 0;
}
