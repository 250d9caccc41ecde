// The game's own work per frame on the headless backend: one world update and the
// building of one drawn frame, at full load and at moments of a real stage.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "budget_report.h"
#include "core/core_state.h"
#include "core/scene.h"
#include "fixture.h"
#include "platform/media/headless.h"
#include "shell/dispatch.h"
#include "timed.h"
#include "world/effects/effects.h"
#include "world/enemies/enemies.h"
#include "world/player/attack_boxes.h"
#include "world/stage/formations.h"
#include "world/stage/stage_objects.h"
#include "world/world_state.h"

namespace {

using namespace vorlank;
using Clock = std::chrono::steady_clock;

constexpr uint32_t FULL_LOAD_SEED = 7;
// The full load's attack boxes among the enemies: one in 32 (the rest fly above them,
// tested against every enemy but hitting none), a quarter, and all of them.
constexpr int32_t BOXES_AMONG_FEW = 8;
constexpr int32_t BOXES_AMONG_QUARTER = 64;
constexpr int32_t BOXES_AMONG_ALL = 256;
// Rounds over the states per repetition: enough timed work that the clock's own cost
// and a single preemption stay small, little enough that the script stays short.
constexpr int32_t UPDATE_ROUNDS_FULL = 200;
constexpr int32_t UPDATE_ROUNDS_COLD = 20;
constexpr int32_t UPDATE_ROUNDS_TYPICAL = 20;
constexpr int32_t DRAW_ROUNDS_FULL = 200;
constexpr int32_t DRAW_ROUNDS_TYPICAL = 20;
constexpr int32_t TITLE_ROUNDS = 100;

bench::States full_load;
bench::States full_load_quarter;
bench::States full_load_all;
bench::States moments;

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

// The full load is what the budget is sized for: say what the fixture holds.
void describe_full_load() {
    int32_t colliding = 0;
    for (const Enemy& enemy : enemies) colliding += enemy.type > 0 && enemy.uses_stage_collision == 1;
    std::printf("full load: %d colliding enemies, %d stage objects, %d attack boxes, %d effects, %d formations\n",
                colliding, live_slots(stage_objects), live_slots(attack_boxes), live_slots(effects),
                live_slots(formations));
}

// A move for every colliding enemy of the full load, on copies of their motion.
void time_move_box(benchmark::State& state, const bench::States* from) {
    restore_snapshot(from->front());
    for (auto _ : state) {
        const auto start = Clock::now();
        int32_t results = 0;
        for (const Enemy& enemy : enemies) {
            if (enemy.type <= 0 || enemy.uses_stage_collision != 1) continue;
            double x = enemy.x, y = enemy.y, vx = enemy.vx, vy = enemy.vy;
            results += move_box(x, y, vx, vy, enemy.half_width, enemy.half_height);
        }
        benchmark::DoNotOptimize(results);
        const auto stop = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

// One pass of the title scene (update and drawing) on the headless backend: the game's
// own share of the title screen's CPU use: 60 a second, so its share of the budget is
// its share of one core.
void time_title_frame(benchmark::State& state, const bench::States* from) {
    size_t next = 0;
    for (auto _ : state) {
        restore_snapshot((*from)[next]);
        next = (next + 1) % from->size();
        const auto start = Clock::now();
        run_scene_frame();
        const auto stop = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

bench::States title_screens() {
    bench::States screens;
    scene = SCENE_TITLE;
    scene_enter = 1;
    for (int32_t frame = 0; frame < 120; ++frame) {
        run_scene_frame();
        if (frame >= 60 && frame % 10 == 0) {
            screens.emplace_back();
            save_snapshot(screens.back());
        }
    }
    return screens;
}

bench::States titles;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    media::headless::set_recording(false);  // as the runner: quads are only counted
    const auto start = Clock::now();
    bench::start_game();
    std::printf("start-up work of the game itself (init_platform and load_resources, headless): %.1f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    moments = bench::typical_moments();
    std::printf("typical moments: %zu states of the EASY run\n", moments.size());
    titles = title_screens();
    const auto save_full_load = [](bench::States& into, int32_t boxes_among_enemies) {
        bench::build_full_load(FULL_LOAD_SEED, boxes_among_enemies);
        into.emplace_back();
        save_snapshot(into.back());
    };
    save_full_load(full_load_quarter, BOXES_AMONG_QUARTER);
    save_full_load(full_load_all, BOXES_AMONG_ALL);
    save_full_load(full_load, BOXES_AMONG_FEW);
    describe_full_load();
    if (moments.empty()) moments = full_load;

    using bench::REPETITIONS;
    bench::register_timed("world_update/full_load", bench::time_world_update, &full_load, UPDATE_ROUNDS_FULL,
                          REPETITIONS);
    bench::register_timed("world_update/full_load_quarter", bench::time_world_update, &full_load_quarter,
                          UPDATE_ROUNDS_FULL, REPETITIONS);
    bench::register_timed("world_update/full_load_all", bench::time_world_update, &full_load_all, UPDATE_ROUNDS_FULL,
                          REPETITIONS);
    bench::register_timed("world_update/full_load_cold", bench::time_world_update_cold, &full_load, UPDATE_ROUNDS_COLD,
                          REPETITIONS);
    bench::register_timed("world_update/full_load_all_cold", bench::time_world_update_cold, &full_load_all,
                          UPDATE_ROUNDS_COLD, REPETITIONS);
    bench::register_timed("world_update/typical", bench::time_world_update, &moments, UPDATE_ROUNDS_TYPICAL,
                          REPETITIONS);
    bench::register_timed("move_box/full_load", time_move_box, &full_load, UPDATE_ROUNDS_FULL, REPETITIONS);
    bench::register_timed("draw_headless/full_load", bench::time_drawn_frame, &full_load, DRAW_ROUNDS_FULL,
                          REPETITIONS);
    bench::register_timed("draw_headless/typical", bench::time_drawn_frame, &moments, DRAW_ROUNDS_TYPICAL, REPETITIONS);
    bench::register_timed("title_headless", time_title_frame, &titles, TITLE_ROUNDS, REPETITIONS);

    bench::BudgetReporter reporter({
        {"world_update/full_load", "world update, full load (8 boxes among)", 0.5},
        {"world_update/full_load_quarter", "world update, full load, 64 boxes among", 0.5},
        {"world_update/full_load_all", "world update, full load, all 256 among", 0.5},
        {"world_update/full_load_cold", "world update, full load, cold caches", 0.5},
        {"world_update/full_load_all_cold", "world update, all 256 among, cold caches", 0.5},
        {"world_update/typical", "world update, typical moment of the EASY run", 0.05},
        {"move_box/full_load", "  of which move_box of 256 colliding enemies", 0},
        {"draw_headless/full_load", "frame building (headless), full load", 1.0},
        {"draw_headless/typical", "frame building (headless), typical moment", 0},
        {"title_headless", "title screen pass, headless (= its CPU share)", 0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int missed = reporter.print_summary();
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
