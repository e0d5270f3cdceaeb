#pragma once
// The millisecond clock. Everything in the program that reads time reads it here, so an offline render
// can swap the wall clock for a fixed-step one and every part of the player (frame loop, scripts, music)
// sees the same, exactly spaced frame times.

#include <cstdint>

namespace os {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary origin; wraps around like the 32-bit system timer it stands for.
    virtual uint32_t milliseconds() = 0;
};

// The wall clock (a monotonic one: changing the system time never makes a demo jump).
class RealClock : public Clock {
public:
    uint32_t milliseconds() override;
};

// Frame n reads n / fps seconds after `startMs`, rounded to the millisecond; `nextFrame` moves on.
class FixedStepClock : public Clock {
public:
    FixedStepClock(double fps, uint32_t startMs = 0) : fps_(fps), startMs_(startMs) {}
    uint32_t milliseconds() override;
    void nextFrame() { ++frame_; }
    int64_t frame() const { return frame_; }
    double fps() const { return fps_; }

private:
    double fps_;
    uint32_t startMs_;
    int64_t frame_ = 0;
};

// The process-wide clock: the real one unless another was installed. The caller keeps `clock` alive
// while it is installed; null puts the real clock back.
Clock& clock();
void useClock(Clock* clock);

// The current time of the process-wide clock.
inline uint32_t timeGetTime() { return clock().milliseconds(); }

}  // namespace os
