#include "platform/sound/format.h"

#include <cmath>

namespace sound {

int64_t secondsToBytes(double seconds) {
    if (!(seconds > 0.0)) return 0;  // also catches NaN
    // Far beyond any real channel, and keeps the frame count inside 64 bits.
    if (seconds > 1e9) seconds = 1e9;
    // The nearest frame: times come as binary fractions (a script's float, the demo clock's), which lie
    // a little either side of the frame they mean (5.2f s is 0.008 frame short of frame 229320); rounded
    // down, one in two would land a frame early.
    return framesToBytes(static_cast<int64_t>(std::llround(seconds * kOutputRate)));
}

double bytesToSeconds(int64_t bytes) {
    if (bytes <= 0) return 0.0;
    return static_cast<double>(bytesToFrames(bytes)) / kOutputRate;
}

}  // namespace sound
