#include "platform/sound/sample.h"

#include "platform/sound/format.h"
#include "platform/sound/reader.h"

namespace sound {

namespace {
// Samples are short sounds held whole in memory; this bounds what a corrupt or hostile file can make
// the decoder allocate (about 12 minutes at 44.1 kHz, 256 MB).
constexpr int64_t kMaxSampleFrames = int64_t{1} << 25;
constexpr int64_t kDecodeBlock = 4096;
}  // namespace

bool Sample::decode(const void* data, size_t size, std::string& error) {
    std::unique_ptr<PcmReader> file = openReader(data, size, error);
    if (!file) return false;
    const int channels = file->channels();
    std::vector<float> block(static_cast<size_t>(kDecodeBlock * channels));
    // Reads until the decoder stops rather than trusting the header's frame count, which a damaged
    // file can overstate.
    for (;;) {
        int64_t n = file->read(block.data(), kDecodeBlock);
        if (n <= 0) break;
        if (frames_ + n > kMaxSampleFrames) {
            error += "sample too long";
            return false;
        }
        for (int64_t i = 0; i < n; ++i) {
            const float* in = &block[static_cast<size_t>(i * channels)];
            data_.push_back(in[0]);
            data_.push_back(channels > 1 ? in[1] : in[0]);
        }
        frames_ += n;
    }
    if (frames_ == 0) {
        error += "no audio data";
        return false;
    }
    rate_ = file->rate();
    return true;
}

void Sample::mix(Voice& voice, float* out, size_t frames) const {
    const bool sliding = voice.frequency.active() || voice.volume.active() || voice.pan.active();
    constexpr double kPerOutputFrame = 1.0 / kOutputRate;
    double step = voice.frequency.value() * kPerOutputFrame;
    float v = voice.volume.value();
    float p = voice.pan.value();
    for (size_t i = 0; i < frames; ++i) {
        if (sliding) {
            step = voice.frequency.next() * kPerOutputFrame;
            v = voice.volume.next();
            p = voice.pan.next();
        }
        auto at = static_cast<int64_t>(voice.position);
        if (at >= frames_) {
            voice = Voice{};  // played out: the voice is free again
            return;
        }
        // Linear interpolation towards the next frame; past the last frame, towards silence.
        float t = static_cast<float>(voice.position - static_cast<double>(at));
        const float* a = &data_[static_cast<size_t>(2 * at)];
        float nl = at + 1 < frames_ ? a[2] : 0.0f;
        float nr = at + 1 < frames_ ? a[3] : 0.0f;
        float l = a[0] + (nl - a[0]) * t;
        float r = a[1] + (nr - a[1]) * t;
        out[2 * i] += l * v * (p > 0.0f ? 1.0f - p : 1.0f);
        out[2 * i + 1] += r * v * (p < 0.0f ? 1.0f + p : 1.0f);
        voice.position += step;
    }
}

}  // namespace sound
