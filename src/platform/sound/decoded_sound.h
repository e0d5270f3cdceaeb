#pragma once
// A stream decoded whole into memory at the mixer's format: 44100 Hz stereo, 16-bit. Music is decoded
// once, when it is loaded (in the background while the loader screen runs, where the demo names it):
// the mix then only copies frames, every position is exact to the frame, and no decoder ever seeks in
// data that may be damaged. A five-minute track takes about 50 MB.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

struct DecodedSound {
    std::vector<int16_t> samples;  // interleaved left, right
    int64_t frames() const { return int64_t(samples.size() / 2); }
};

// The longest a decoded stream may be; a stream that decodes longer (a damaged length, or a file made
// to expand) stops there.
inline constexpr int64_t kMaxDecodedFrames = int64_t(30) * 60 * 44100;

// Decodes the whole stream in `data`, at most `maxFrames` of it. nullptr with the reason in `error` when
// no decoder takes it or it holds no sound; `note` tells of a stream cut short. Safe to run on any
// thread.
std::shared_ptr<const DecodedSound> decodeStream(const void* data, size_t size, std::string& error,
                                                 std::string* note = nullptr,
                                                 int64_t maxFrames = kMaxDecodedFrames);

}  // namespace sound
