#pragma once
// Benchmarks that compare our code with a floor (the bare library doing the same work) in the same run
// print the ratio of their mean real times after the usual table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each pair: (ours, floor) benchmark names; `goal` is the largest acceptable ratio.
    RatioReporter(std::vector<std::pair<std::string, std::string>> pairs, double goal)
        : pairs_(std::move(pairs)), goal_(goal) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [ours, floor] : pairs_) {
            if (!times_.count(ours) || !times_.count(floor) || times_[floor] <= 0) continue;
            const double ratio = times_[ours] / times_[floor];
            std::printf("%s / %s = %.3f (goal <= %.2f): %s\n", ours.c_str(), floor.c_str(), ratio, goal_,
                        ratio <= goal_ ? "met" : "MISSED");
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    double goal_;
    std::map<std::string, double> times_;
};

}  // namespace bench
