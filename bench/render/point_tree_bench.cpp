// Nearest-point queries on 100,000 points: brute force over every point against the point tree. Goal:
// the tree at least 50 times faster.

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "common/interleaved_ratio.h"
#include "render/partition/point_tree.h"

// Builds 100,000 random points as packed x, y, z floats and a PointTree over them, then times
// 1,000 fixed queries answered by a linear scan and by tree.nearest. The scan is passed first, so
// the ratio reads as the tree's speed-up. Seed 3 makes points and queries the same on every run,
// and the queries come from the same -100..100 cube.
int main() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-100, 100);
    std::vector<float> xyz(300000);
    for (float& f : xyz) f = unit(rng);
    std::vector<dx::Vector3> queries(1000);
    for (auto& q : queries) q = {unit(rng), unit(rng), unit(rng)};
    const render::PointTree tree(xyz);
    // Every answer is written to a volatile so neither loop can be optimised away.
    volatile int sink = 0;
    const bench::Side brute{"brute force, 1,000 queries", [&](int64_t n) {
                                for (int64_t r = 0; r < n; ++r)
                                    for (const auto& q : queries) {
                                        int best = -1;
                                        float bestSq = INFINITY;
                                        // Steps three floats at a time; i / 3 is the point index,
                                        // so i = 300 is point 100.
                                        for (size_t i = 0; i < xyz.size(); i += 3) {
                                            const float dx = xyz[i] - q.x, dy = xyz[i + 1] - q.y,
                                                        dz = xyz[i + 2] - q.z;
                                            // Squared distance orders points the same as distance
                                            // without a square root; the strict comparison keeps
                                            // the lowest index on a tie.
                                            const float d = dx * dx + dy * dy + dz * dz;
                                            if (d < bestSq) bestSq = d, best = int(i / 3);
                                        }
                                        sink = best;
                                    }
                            }};
    const bench::Side ours{"point tree, 1,000 queries", [&](int64_t n) {
                               for (int64_t r = 0; r < n; ++r)
                                   for (const auto& q : queries) sink = tree.nearest(q);
                           }};
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;  // all on this thread
    plan.repetitions = 20;
    // The ratio is brute force over the tree: how many times faster the tree answers.
    bench::measureRatio("partition: brute force vs point tree, nearest of 100,000 points", brute, ours, plan,
                        bench::Goal::atLeast(50));
    (void)sink;
    return 0;
}
