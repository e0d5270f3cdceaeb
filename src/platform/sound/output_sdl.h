#pragma once
// The sound device, through SDL2's audio subsystem: 44100 Hz stereo 16-bit, mixed on SDL's audio
// thread.

#include <atomic>
#include <cstdint>

#include "platform/sound/output.h"

namespace sound {

class SdlOutput : public Output {
public:
    ~SdlOutput() override { close(); }
    bool open(Mixer& mixer, std::string& error) override;
    void close() override;
    // The part of the last buffer handed to the device that has not played yet, by the wall clock.
    int64_t framesAheadOfListener() const override;

private:
    static void callback(void* user, uint8_t* stream, int length);

    Mixer* mixer_ = nullptr;
    uint32_t device_ = 0;
    // When the last callback filled its buffer (steady clock, nanoseconds) and how many frames it held.
    std::atomic<int64_t> lastFillNs_{0};
    std::atomic<int64_t> lastFillFrames_{0};
};

}  // namespace sound
