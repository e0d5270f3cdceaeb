#pragma once
// The mixer's one output format and the byte-position convention that goes with it.
//
// Every channel is mixed at 44100 Hz stereo, and every channel position is a byte offset into that
// format as if it were 16-bit PCM: 4 bytes per frame, whatever the source file's own rate, width or
// channel count. Callers keep time in seconds and convert at the boundary.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sound {

constexpr int kOutputRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBytesPerFrame = 4;  // two 16-bit samples

// Byte position of a time, at the nearest whole frame. Negative times give 0: there is nothing
// before the start of a channel to position to.
int64_t secondsToBytes(double seconds);
// Time of a byte position; a position inside a frame counts as that frame's start.
double bytesToSeconds(int64_t bytes);

// 16-bit samples stand for floats at the scale libsndfile, libvorbis's and ffmpeg's converters and
// libopenmpt use: value / 32768, so the float nearest to a 16-bit value turns back into that value, and
// a 16-bit file passes through decoding, mixing and a render's sound track unchanged. (At 32767, every
// sample beyond half scale of a WAV lost a step on the way.)
constexpr float kSampleScale = 32768.0f;

inline float fromPcm16(int16_t sample) {
    return float(sample) * (1.0f / kSampleScale);
}
inline int16_t toPcm16(float value) {
    return static_cast<int16_t>(std::lrint(std::clamp(value * kSampleScale, -32768.0f, 32767.0f)));
}

inline int64_t bytesToFrames(int64_t bytes) {
    return bytes / kBytesPerFrame;
}
inline int64_t framesToBytes(int64_t frames) {
    return frames * kBytesPerFrame;
}

}  // namespace sound
