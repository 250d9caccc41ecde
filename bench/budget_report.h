// Prints Google Benchmark's usual table and then each figure as a share of the 60 Hz
// frame budget next to its target.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace vorlank::bench {

struct BudgetTarget {
    std::string benchmark;  // the registered name
    std::string figure;     // what the line says
    double target_percent;  // at most this share of the frame budget; 0: measured only
};

class BudgetReporter : public benchmark::ConsoleReporter {
public:
    explicit BudgetReporter(std::vector<BudgetTarget> targets);
    void ReportRuns(const std::vector<Run>& runs) override;
    // One line per target; returns the number of targets missed.
    int print_summary() const;

private:
    std::vector<BudgetTarget> targets_;
    std::map<std::string, double> median_ns_;
};

// Repetitions whose median the summary reports.
constexpr int REPETITIONS = 15;

}  // namespace vorlank::bench
