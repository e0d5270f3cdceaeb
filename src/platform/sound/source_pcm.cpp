/*
 * Copies frames of a shared decoded stream out as floats from a position that reads advance and
 * seeks set; no strikes are reported.
 */
#include "platform/sound/source_pcm.h"

#include <algorithm>

#include "platform/sound/format.h"

namespace sound {

size_t PcmSource::read(float* out, size_t frames, std::vector<Strike>*) {
    // Clamped at zero, so a read at or past the end returns 0 frames.
    const int64_t left = std::max<int64_t>(0, sound_->frames() - position_);
    const size_t count = size_t(std::min<int64_t>(left, int64_t(frames)));
    const int16_t* in = sound_->samples.data() + 2 * position_;
    for (size_t i = 0; i < 2 * count; ++i) out[i] = fromPcm16(in[i]);
    position_ += int64_t(count);
    return count;
}

int64_t PcmSource::seek(int64_t frame) {
    position_ = std::clamp<int64_t>(frame, 0, sound_->frames());
    return position_;
}

}  // namespace sound
