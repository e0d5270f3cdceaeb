#pragma once
// A decoder the mixer pulls music from: 44100 Hz stereo float frames, positioned in frames of that
// rate. Streams and tracker modules are the two kinds.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sound {

// One instrument striking in a module's pattern data, at a frame of the source's timeline.
struct Strike {
    int64_t frame = 0;
    int instrument = 0;  // 1 = first instrument (or sample, in formats without instruments)
    int note = 0;        // 0 = C-0 ... 119 = B-9
    int volume = 0;      // 0..64
};

class Source {
public:
    virtual ~Source() = default;
    // Decodes up to `frames` frames into `out` (interleaved stereo) and returns how many it wrote;
    // 0 means the source has ended. Strikes met while decoding are appended to `strikes` when it is
    // not null.
    virtual size_t read(float* out, size_t frames, std::vector<Strike>* strikes) = 0;
    // Moves to a frame and returns the frame it actually reached (a module can only start a row).
    virtual int64_t seek(int64_t frame) = 0;
    // Length in frames; 0 when unknown.
    virtual int64_t length() const = 0;
    // Whether reads continue past the end by starting again.
    virtual bool loops() const = 0;
};

}  // namespace sound
