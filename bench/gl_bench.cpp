// Drawn frames through the real OpenGL backend (run it under an X server: Mesa's
// llvmpipe under Xvfb in run_all.sh). A frame is clear_screen, draw_world and
// present_screen; the swap waits for the rasteriser, so its work is in the figure.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "budget_report.h"
#include "fixture.h"
#include "timed.h"

namespace {

using namespace vorlank;

constexpr uint32_t FULL_LOAD_SEED = 7;
constexpr int32_t BOXES_AMONG_ENEMIES = 8;
// Every typical state is drawn this many times per repetition, the full load 20 times.
constexpr int32_t TYPICAL_ROUNDS = 1;
constexpr int32_t FULL_LOAD_ROUNDS = 20;

bench::States full_load;
bench::States moments;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::start_game();
    moments = bench::typical_moments();
    std::printf("typical moments: %zu states of the EASY run\n", moments.size());
    bench::build_full_load(FULL_LOAD_SEED, BOXES_AMONG_ENEMIES);
    full_load.emplace_back();
    save_snapshot(full_load.back());
    if (moments.empty()) moments = full_load;

    bench::register_timed("draw_gl/typical", bench::time_drawn_frame, &moments, TYPICAL_ROUNDS, bench::REPETITIONS);
    bench::register_timed("draw_gl/full_load", bench::time_drawn_frame, &full_load, FULL_LOAD_ROUNDS,
                          bench::REPETITIONS);

    bench::BudgetReporter reporter({
        {"draw_gl/typical", "drawn frame (OpenGL), typical moment", 25.0},
        {"draw_gl/full_load", "drawn frame (OpenGL), full load", 0},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int missed = reporter.print_summary();
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
