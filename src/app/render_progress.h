#pragma once
// The progress line of an offline render: frame, demo time, speed against real time and the time left,
// rewritten in place on a terminal and printed once per tenth of the frames into a log.

#include <chrono>
#include <cstdint>
#include <string>

namespace app {

struct ProgressFigures {
    int64_t frame = 0, frames = 0;  // frames done and planned
    double demoTime = 0.0;          // of the last frame done
    double speed = 0.0;             // demo seconds per wall-clock second; 0 when not measured yet
    double wallSecondsLeft = 0.0;
};

// "frame 120/300  t 4.00 s  1.9x real time  3 s left"
std::string progressText(const ProgressFigures& figures);

class RenderProgress {
public:
    RenderProgress(double fps, bool terminal);
    // After frame `frame` (1-based) of `frames` at demo time `demoTime`; prints when due.
    void frameDone(int64_t frame, int64_t frames, double demoTime);
    // Ends the rewritten line on a terminal.
    void finish();

private:
    double fps_;
    bool terminal_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    bool lineOpen_ = false;
};

}  // namespace app
