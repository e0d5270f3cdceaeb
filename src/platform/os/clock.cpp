/*
 * Holds the process-wide clock pointer, which starts at a static RealClock, and computes both
 * clock readings.
 */
#include "platform/os/clock.h"

#include <chrono>
#include <cmath>

namespace os {
namespace {

RealClock realClock;
Clock* current = &realClock;

}  // namespace

uint32_t RealClock::milliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t FixedStepClock::milliseconds() {
    // Each time comes from the frame count rather than a running sum, so rounding never drifts: at
    // 60 fps frame 1 reads 17 ms and frame 3 reads 50.
    return startMs_ + uint32_t(std::llround(double(frame_) * 1000.0 / fps_));
}

Clock& clock() { return *current; }

void useClock(Clock* clock) { current = clock ? clock : &realClock; }

}  // namespace os
