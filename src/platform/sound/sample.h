#pragma once
// A sample: a whole sound decoded into memory once, played by up to `maxVoices` voices at a time,
// each at its own position, frequency, volume and pan.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/ramp.h"

namespace sound {

struct Voice {
    uint32_t handle = 0;  // 0: free
    bool playing = false;
    double position = 0.0;  // in sample frames
    uint64_t taken = 0;     // when the voice was handed out, to find the one playing longest
    Ramp frequency;
    Ramp volume{1.0f};
    Ramp pan{0.0f};
};

class Sample {
public:
    // Decodes the bytes; false with a reason in `error` when no reader (reader.h) takes them or the
    // sound is too long to hold in memory.
    bool decode(const void* data, size_t size, std::string& error);

    int rate() const { return rate_; }
    int64_t frames() const { return frames_; }
    // Adds the voice's next `frames` output frames into `out`; frees the voice at the sample's end.
    void mix(Voice& voice, float* out, size_t frames) const;

    std::vector<Voice> voices;

private:
    std::vector<float> data_;  // interleaved stereo
    int64_t frames_ = 0;
    int rate_ = 0;
};

}  // namespace sound
