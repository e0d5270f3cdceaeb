/*
 * Discards the mix at wall-clock pace. open starts a thread that, every 10 ms, renders into
 * scratch memory as many frames as the time since it started calls for; close clears the flag and
 * joins that thread.
 */
#include "platform/sound/output_null.h"

#include <chrono>
#include <vector>

#include "platform/sound/mixer.h"

namespace sound {

namespace {
constexpr auto kPeriod = std::chrono::milliseconds(10);
}

bool NullOutput::open(Mixer& mixer, std::string&) {
    // Joining any previous thread first matters, because assigning to a joinable std::thread
    // terminates the program.
    close();
    running_ = true;
    thread_ = std::thread([this, &mixer] { run(mixer); });
    return true;
}

void NullOutput::close() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
}

void NullOutput::run(Mixer& mixer) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int64_t mixed = 0;
    std::vector<float> scratch;
    while (running_) {
        // Frames owed are counted from the start, not per period, so sleeping late never drifts.
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        // For example, 25000 µs elapsed gives 25000 * 44100 / 1000000 = 1102 frames, and the
        // truncated half frame is owed on the next pass.
        int64_t due = elapsed * kOutputRate / 1000000;
        if (due > mixed) {
            scratch.resize(static_cast<size_t>(2 * (due - mixed)));
            mixer.render(scratch.data(), static_cast<size_t>(due - mixed));
            mixed = due;
        }
        std::this_thread::sleep_for(kPeriod);
    }
}

}  // namespace sound
