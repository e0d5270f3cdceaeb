#include "platform/sound/format.h"

#include <cmath>

namespace sound {

int64_t secondsToBytes(double seconds) {
    if (!(seconds > 0.0)) return 0;  // also catches NaN
    // Far beyond any real channel, and keeps the frame count inside 64 bits.
    if (seconds > 1e9) seconds = 1e9;
    // A small epsilon keeps times that are exact frame boundaries in decimal (0.5 s) from landing one
    // frame short through binary rounding.
    return framesToBytes(static_cast<int64_t>(std::floor(seconds * kOutputRate + 1e-6)));
}

double bytesToSeconds(int64_t bytes) {
    if (bytes <= 0) return 0.0;
    return static_cast<double>(bytesToFrames(bytes)) / kOutputRate;
}

}  // namespace sound
