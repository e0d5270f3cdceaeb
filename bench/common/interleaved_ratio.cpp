/*
 * Times each side's batches with either the steady wall clock or the calling thread's CPU clock,
 * after sizing a batch per side so it lasts about `plan.batchSeconds`. `measureRatio` then
 * alternates two sides in pairs, and `measureRealTimeFactors` rotates any number of works in
 * rounds. In both, the first pair or round runs only as a warm-up and is discarded. Per-unit times
 * are reduced to a median and quartiles and printed as the lines the header describes. No state is
 * kept between calls: everything comes from the `Plan` and the sides passed in.
 */
#include "common/interleaved_ratio.h"

#include <time.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

// The steady clock's epoch is arbitrary and the thread clock counts only this thread's CPU time,
// so only differences between two readings with the same clock mean anything.
double secondsNow(Clock clock) {
    if (clock == Clock::Wall)
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

const char* clockName(Clock clock) {
    return clock == Clock::Wall ? "wall time" : "thread CPU time";
}

struct BatchSize {
    int64_t units = 1;
    int64_t settleUnits = 0;
};

// `prepare` and the settle run happen before `start` is read, so neither is counted; the result is
// the time of `size.units` units alone.
double timeBatch(const Side& side, const BatchSize& size, Clock clock) {
    if (side.prepare) side.prepare();
    if (size.settleUnits > 0) side.run(size.settleUnits);
    const double start = secondsNow(clock);
    side.run(size.units);
    return secondsNow(clock) - start;
}

// A first unit runs on its own (one-time costs: first-touch allocations, caches, generated programs),
// then the batch doubles until it takes a quarter of the target. That size runs twice more and the
// fastest of the three sets the unit's time, so one interrupted trial cannot shrink every batch to a
// single unit.
BatchSize calibrateBatch(const Side& side, const Plan& plan) {
    // One unit with no settle run, its time thrown away, so one-time costs do not enter the
    // calibration.
    timeBatch(side, {}, plan.clock);
    BatchSize trial;
    double seconds = timeBatch(side, trial, plan.clock);
    // The bound only stops a side that does no measurable work from doubling forever.
    for (; seconds < plan.batchSeconds / 4 && trial.units < (int64_t(1) << 40);
         seconds = timeBatch(side, trial, plan.clock))
        trial.units *= 2;
    // A unit that takes four batches' time stays a batch of one even if this trial ran at half speed.
    if (seconds < 4 * plan.batchSeconds)
        for (int again = 0; again < 2; ++again)
            seconds = std::min(seconds, timeBatch(side, trial, plan.clock));
    // Example: with `batchSeconds` 0.04 and `settleSeconds` 0.01, a trial of 8 units taking 0.012
    // s gives 0.0015 s a unit, so a batch of llround(26.7) = 27 units and a settle run of
    // llround(6.7) = 7 units. A settle count that rounds to 0 means `timeBatch` skips the settle
    // run.
    const double unitSeconds = seconds / double(trial.units);
    return {std::max<int64_t>(1, std::llround(plan.batchSeconds / unitSeconds)),
            std::llround(plan.settleSeconds / unitSeconds)};
}

// The q-quantile (0..1) of `values`, interpolating between neighbours.
double quantile(std::vector<double> values, double q) {
    // The vector is taken by value, so sorting it leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    // Example: four sorted values and q = 0.25 give position 0.75, so the result lies three
    // quarters of the way from the first value to the second.
    const double position = q * double(values.size() - 1);
    const size_t below = size_t(position);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (position - double(below));
}

Distribution distribution(const std::vector<double>& values) {
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75)};
}

// Three significant figures are more than the spread of any of our ratios warrants.
std::string number(double value) {
    char text[32];
    // Three significant figures: 1.111 prints as "1.11", 45.67 as "45.7", 123.4 as "123".
    std::snprintf(text, sizeof text, value < 10 ? "%.2f" : value < 100 ? "%.1f" : "%.0f", value);
    return text;
}

std::string duration(double seconds) {
    char text[32];
    if (seconds < 1e-6)
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    else if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    else if (seconds < 1)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

void printSide(const char* role, const Side& side, const std::vector<double>& secondsPerUnit,
               const BatchSize& size) {
    std::printf("  %-5s %-40s %10s per unit (median), batches of %lld", role, side.label.c_str(),
                duration(distribution(secondsPerUnit).median).c_str(), static_cast<long long>(size.units));
    if (size.settleUnits > 0) std::printf(" after %lld untimed", static_cast<long long>(size.settleUnits));
    std::printf("\n");
}

void printRatioLine(const std::string& name, const Distribution& ratio, const Goal& goal) {
    std::string verdict = "no goal";
    // Only the median is checked against the goal; the p25-p75 spread is printed for information.
    if (goal.hasLimit())
        verdict = "goal " + goal.describe() + (goal.metBy(ratio.median) ? "  met" : "  missed");
    std::printf("%s%-46s median %sx  (p25-p75 %s-%s)  %s\n", kRatioLinePrefix, name.c_str(),
                number(ratio.median).c_str(), number(ratio.p25).c_str(), number(ratio.p75).c_str(),
                verdict.c_str());
    // Flushed at once so that each ratio line leaves the process in order with the side lines even
    // when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace

bool Goal::metBy(double value) const {
    switch (kind_) {
        case Kind::AtMost:
            return value <= limit_;
        case Kind::AtLeast:
            return value >= limit_;
        case Kind::None:
            break;
    }
    // A goal of kind None is treated as met.
    return true;
}

std::string Goal::describe() const {
    switch (kind_) {
        case Kind::AtMost:
            return "<= " + number(limit_);
        case Kind::AtLeast:
            return ">= " + number(limit_);
        case Kind::None:
            break;
    }
    return "none";
}

Distribution measureRatio(const std::string& name, const Side& ours, const Side& floor, const Plan& plan,
                          const Goal& goal) {
    // Each side gets its own batch size, so the two batches hold different unit counts; dividing
    // by each side's units below makes them comparable.
    const BatchSize oursSize = calibrateBatch(ours, plan);
    const BatchSize floorSize = calibrateBatch(floor, plan);
    assert(plan.repetitions > 0 && "a ratio needs at least one pair");
    std::vector<double> ratios, oursPerUnit, floorPerUnit;
    // Pair 0 is the warm-up: both sides have run their calibrated batch once before anything counts.
    for (int pair = 0; pair <= plan.repetitions; ++pair) {
        double oursSeconds = 0, floorSeconds = 0;
        // Even pairs run ours first and odd pairs the floor first. With warm-up pair 0 dropped and
        // an even `repetitions`, each side leads in half the counted pairs.
        if (pair % 2 == 0) {
            oursSeconds = timeBatch(ours, oursSize, plan.clock);
            floorSeconds = timeBatch(floor, floorSize, plan.clock);
        } else {
            floorSeconds = timeBatch(floor, floorSize, plan.clock);
            oursSeconds = timeBatch(ours, oursSize, plan.clock);
        }
        if (pair == 0) continue;
        oursPerUnit.push_back(oursSeconds / double(oursSize.units));
        floorPerUnit.push_back(floorSeconds / double(floorSize.units));
        // The ratio is taken within a pair, so a slow spell that hits both of its batches cancels
        // out.
        ratios.push_back(oursPerUnit.back() / floorPerUnit.back());
    }
    const Distribution ratio = distribution(ratios);
    std::printf("%s\n", name.c_str());
    printSide("ours", ours, oursPerUnit, oursSize);
    printSide("floor", floor, floorPerUnit, floorSize);
    std::printf("  %d pairs in alternating order after a warm-up pair, timed by %s\n", plan.repetitions,
                clockName(plan.clock));
    printRatioLine(name, ratio, goal);
    return ratio;
}

std::vector<Distribution> measureRealTimeFactors(const std::vector<RealTimeWork>& works,
                                                 double secondsPerUnit, const Plan& plan) {
    assert(plan.repetitions > 0 && "a real-time factor needs at least one round");
    std::vector<BatchSize> sizes;
    for (const RealTimeWork& work : works) sizes.push_back(calibrateBatch(work.side, plan));
    std::vector<std::vector<double>> perUnit(works.size());
    // Round 0 is the warm-up; each round starts one work later than the one before.
    for (int round = 0; round <= plan.repetitions; ++round) {
        for (size_t turn = 0; turn < works.size(); ++turn) {
            // Example with three works: round 1 runs works 1, 2, 0 and round 2 runs 2, 0, 1, so
            // each work takes every place in the order in turn.
            const size_t w = (size_t(round) + turn) % works.size();
            const double seconds = timeBatch(works[w].side, sizes[w], plan.clock);
            if (round > 0) perUnit[w].push_back(seconds / double(sizes[w].units));
        }
    }
    std::vector<Distribution> results;
    for (size_t w = 0; w < works.size(); ++w) {
        std::vector<double> factors;
        for (double seconds : perUnit[w])
            factors.push_back(works[w].timeOverModelled ? seconds / secondsPerUnit
                                                        : secondsPerUnit / seconds);
        results.push_back(distribution(factors));
        std::printf("%s\n", works[w].name.c_str());
        printSide("work", works[w].side, perUnit[w], sizes[w]);
        std::printf("  %d batches taking turns with %zu other works after a warm-up round, timed by %s\n",
                    plan.repetitions, works.size() - 1, clockName(plan.clock));
        printRatioLine(works[w].name, results.back(), works[w].goal);
    }
    return results;
}

}  // namespace bench
