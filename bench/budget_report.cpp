// The frame-budget summary under the benchmark table.
#include "budget_report.h"

#include <cstdio>

#include "fixture.h"

namespace vorlank::bench {

namespace {

// Keeps each benchmark's median in nanoseconds as the runs are reported, then prints it as a share
// of the frame budget. ReportRuns fills the map that print_summary reads, so the summary has to
// come after the runs. The unit conversion lets one budget serve benchmarks registered in
// different time units.
double to_ns(double value, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return value;
        case benchmark::kMicrosecond: return value * 1e3;
        case benchmark::kMillisecond: return value * 1e6;
        case benchmark::kSecond: return value * 1e9;
    }
    return value;
}

}  // namespace

BudgetReporter::BudgetReporter(std::vector<BudgetTarget> targets) : targets_(std::move(targets)) {}

void BudgetReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Medians arrive as aggregate runs, which the library produces only for repeated
        // benchmarks.
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
        // function_name leaves out suffixes such as the repetition count, so it can match the
        // target's plain name.
        median_ns_[run.run_name.function_name] = to_ns(run.GetAdjustedRealTime(), run.time_unit);
    }
}

int BudgetReporter::print_summary() const {
    int missed = 0;
    std::printf("\n%-46s %12s %10s %10s\n", "figure (median)", "time", "budget", "target");
    for (const BudgetTarget& target : targets_) {
        const auto found = median_ns_.find(target.benchmark);
        // A benchmark that was filtered out is listed but not counted as missed.
        if (found == median_ns_.end()) {
            std::printf("%-46s %12s %10s %10s  not run\n", target.figure.c_str(), "-", "-", "-");
            continue;
        }
        // For example, 4,166,667 ns of the 16,666,667 ns budget gives 25 %.
        const double percent = 100.0 * found->second / FRAME_BUDGET_NS;
        const char* verdict = "measured";
        if (target.target_percent > 0) {
            const bool met = percent <= target.target_percent;
            verdict = met ? "met" : "MISSED";
            if (!met) ++missed;
        }
        char target_text[32] = "-";
        if (target.target_percent > 0)
            std::snprintf(target_text, sizeof target_text, "<= %.2f %%", target.target_percent);
        std::printf("%-46s %9.2f us %8.3f %% %10s  %s\n", target.figure.c_str(), found->second / 1e3, percent,
                    target_text, verdict);
    }
    std::fflush(stdout);
    return missed;
}

}  // namespace vorlank::bench
