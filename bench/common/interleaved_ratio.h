#pragma once
// Ratios that describe our code rather than the machine. Our side and its floor run in alternating
// batches (A B, B A, A B, ...), so a slow spell of the machine (another build, a clock change) falls on
// both sides of a pair alike, and the order within a pair does not favour either side. Each batch is long
// enough to dwarf the clock's resolution and is preceded by a short untimed run of its own side, so it
// does not pay for the switch from the other. The ratio reported is the median of the per-pair ratios
// with its 25th-75th percentile spread: a few disturbed pairs move neither.
//
// Every ratio prints a line that begins with `kRatioLinePrefix`; scripts/run-benchmarks.sh collects
// those lines into its summary.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char* kRatioLinePrefix = "[ratio] ";

// The clock each batch is timed with; every benchmark chooses one and says why.
enum class Clock {
    // Elapsed time: includes work other threads do on our behalf (llvmpipe's rasterizer threads) and the
    // wait for it, but also whatever time the machine gives to other processes.
    Wall,
    // CPU time (user and system) of the calling thread: it leaves out the time other processes hold the
    // core, so it is steadier for work that runs entirely on the measuring thread. It still shows their
    // indirect cost (caches and memory shared with them), which the interleaving has to cancel.
    ThreadCpu,
};

class Goal {
public:
    static Goal atMost(double limit) { return Goal(Kind::AtMost, limit); }
    static Goal atLeast(double limit) { return Goal(Kind::AtLeast, limit); }
    // For ratios shown for information, with no goal to meet.
    static Goal none() { return Goal(Kind::None, 0); }

    bool hasLimit() const { return kind_ != Kind::None; }
    bool metBy(double value) const;
    // "<= 1.30", ">= 100", or "none".
    std::string describe() const;

private:
    enum class Kind { AtMost, AtLeast, None };
    Goal(Kind kind, double limit) : kind_(kind), limit_(limit) {}
    Kind kind_;
    double limit_;
};

// One side of a comparison. `run(n)` does the side's unit of work (one frame, one load, ...) n times and
// leaves no work pending (GPU work included). `prepare`, when set, runs untimed before every batch: the
// place to take back the OpenGL state the other side left on a shared context.
struct Side {
    std::string label;
    std::function<void(int64_t units)> run;
    std::function<void()> prepare = {};
};

struct Plan {
    Clock clock = Clock::Wall;
    // Pairs of batches (or rounds, for real-time factors) that count; one more runs first as warm-up. An
    // even count gives each side as many pairs in the lead as in second place.
    int repetitions = 60;
    // Each side's batch size is calibrated once to take about this long; a unit longer than this makes a
    // batch of one unit.
    double batchSeconds = 0.04;
    // Before each timed batch the side runs untimed for about this long, so caches, the allocator's free
    // lists and the driver's state are its own again and not the other side's: a program that runs only
    // one side never pays for the switch. (llvmpipe's first frame after the other side drew costs three
    // times a steady one.)
    double settleSeconds = 0.01;
};

struct Distribution {
    double median = 0, p25 = 0, p75 = 0;
};

// Time per unit of `ours` over time per unit of `floor`. Prints the sides' details and the ratio line.
Distribution measureRatio(const std::string& name, const Side& ours, const Side& floor, const Plan& plan,
                          const Goal& goal);

// One of the works whose speed is measured against real time.
struct RealTimeWork {
    std::string name;
    Side side;
    Goal goal;
    // Reported the other way round: measured time over modelled time (at most 1: as fast as real time).
    bool timeOverModelled = false;
};

// For each work, seconds of modelled time (`secondsPerUnit` per unit of work) produced per second of
// measured time: a real-time factor (or its inverse, for works that ask for it). Nothing cancels the
// machine's slow spells out of an absolute figure, so the works' batches take turns (A B C, B C A, C A B,
// ...): each work's batches are spread over the whole measurement, and a spell of contention falls on all
// works alike instead of on all of one work's batches. Prints each work's details and ratio line.
std::vector<Distribution> measureRealTimeFactors(const std::vector<RealTimeWork>& works,
                                                 double secondsPerUnit, const Plan& plan);

}  // namespace bench
