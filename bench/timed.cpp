// Benchmark bodies with manual timing, so that restoring a state is never counted.
#include "timed.h"

#include <chrono>
#include <set>
#include <utility>

#include "budget_report.h"
#include "platform/window.h"
#include "play/stage_flow.h"
#include "play/world_draw.h"

namespace vorlank::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Twice the last-level cache of the machine in BENCHMARKS.md.
constexpr size_t EVICTION_BYTES = size_t{64} << 20;
// The stride of the sweep: 64 MiB in steps of 64 bytes is 1,048,576 touches.
constexpr size_t CACHE_LINE = 64;

void push_out_caches() {
    // Allocated and filled on the first call only, which time_each makes before it reads the start
    // clock.
    static std::vector<uint8_t> sweep(EVICTION_BYTES, 1);
    uint8_t sum = 0;
    for (size_t i = 0; i < sweep.size(); i += CACHE_LINE) {
        sum += sweep[i];
        // Writing as well as reading leaves each touched line modified.
        sweep[i] = static_cast<uint8_t>(sum | 1u);
    }
    benchmark::DoNotOptimize(sum);
}

// Google Benchmark calls a body once per repetition; the untimed first run of every
// state happens in the first call only.
template <typename Work>
void warm_up_once(const void* body, const States* from, Work work) {
    // Keyed by body and states together, so the same states are warmed again for another body.
    static std::set<std::pair<const void*, const States*>> warmed;
    if (!warmed.insert({body, from}).second) return;
    for (const GameSnapshot& snapshot : *from) {
        restore_snapshot(snapshot);
        work();
    }
}

// Needs at least one state in `from`, since the index is taken modulo its size.
template <typename Work>
void time_each(benchmark::State& state, const void* body, const States* from, bool cold, Work work) {
    warm_up_once(body, from, work);
    size_t next = 0;
    for (auto _ : state) {
        restore_snapshot((*from)[next]);
        next = (next + 1) % from->size();
        // Must follow the restore, which would otherwise bring the state it writes back into the
        // caches.
        if (cold) push_out_caches();
        const auto start = Clock::now();
        work();
        const auto stop = Clock::now();
        // Manual timing takes seconds, and only what is set here counts.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

void draw_frame() {
    clear_screen();
    draw_world();
    present_screen();
}

}  // namespace

// The function's own address serves just as the warm-up key.
void time_world_update(benchmark::State& state, const States* from) {
    time_each(state, reinterpret_cast<const void*>(&time_world_update), from, false, update_world);
}

void time_world_update_cold(benchmark::State& state, const States* from) {
    time_each(state, reinterpret_cast<const void*>(&time_world_update_cold), from, true, update_world);
}

void time_drawn_frame(benchmark::State& state, const States* from) {
    time_each(state, reinterpret_cast<const void*>(&time_drawn_frame), from, false, draw_frame);
}

void register_timed(const char* name, TimedBody body, const States* from, int32_t rounds, int32_t repetitions) {
    // The count is fixed here from the current size, so fill `from` first: 20 rounds over 6 states
    // give 120 iterations. The pointer is used again when the benchmarks run, so the vector must
    // live until then.
    benchmark::RegisterBenchmark(name, body, from)
        ->UseManualTime()
        ->Iterations(static_cast<benchmark::IterationCount>(rounds) *
                     static_cast<benchmark::IterationCount>(from->size()))
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
}

}  // namespace vorlank::bench
