// Benchmark bodies with manual timing, so that restoring a state is never counted.
#include "timed.h"

#include <chrono>

#include "budget_report.h"
#include "platform/window.h"
#include "play/stage_flow.h"
#include "play/world_draw.h"

namespace vorlank::bench {

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
void time_each(benchmark::State& state, const States* from, Work work) {
    size_t next = 0;
    for (auto _ : state) {
        restore_snapshot((*from)[next]);
        next = (next + 1) % from->size();
        const auto start = Clock::now();
        work();
        const auto stop = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

}  // namespace

void time_world_update(benchmark::State& state, const States* from) { time_each(state, from, update_world); }

void time_drawn_frame(benchmark::State& state, const States* from) {
    time_each(state, from, [] {
        clear_screen();
        draw_world();
        present_screen();
    });
}

void register_timed(const char* name, TimedBody body, const States* from) {
    benchmark::RegisterBenchmark(name, body, from)
        ->UseManualTime()
        ->MinTime(MIN_TIME_SECONDS)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(REPETITIONS)
        ->ReportAggregatesOnly(true);
}

}  // namespace vorlank::bench
