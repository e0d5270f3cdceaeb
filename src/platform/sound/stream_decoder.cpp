#include "platform/sound/stream_decoder.h"

#include "platform/sound/format.h"

namespace sound {

namespace {
constexpr size_t kBlockFrames = 1024;
}

std::unique_ptr<StreamDecoder> StreamDecoder::open(const void* data, size_t size, std::string& error) {
    std::unique_ptr<StreamDecoder> decoder(new StreamDecoder);
    decoder->reader_ = openReader(data, size, error);
    if (!decoder->reader_) return nullptr;
    const PcmReader& reader = *decoder->reader_;
    decoder->channels_ = reader.channels();
    decoder->step_ = static_cast<double>(reader.rate()) / kOutputRate;
    decoder->length_ = static_cast<int64_t>(static_cast<double>(reader.frames()) / decoder->step_);
    decoder->block_.resize(kBlockFrames * static_cast<size_t>(reader.channels()));
    decoder->haveCurrent_ = decoder->pull(decoder->current_);
    decoder->haveNext_ = decoder->haveCurrent_ && decoder->pull(decoder->next_);
    return decoder;
}

bool StreamDecoder::pull(float frame[2]) {
    if (blockRead_ == blockFrames_) {
        int64_t n = reader_->read(block_.data(), kBlockFrames);
        blockFrames_ = n > 0 ? static_cast<size_t>(n) : 0;
        blockRead_ = 0;
        if (blockFrames_ == 0) return false;
    }
    const float* in = &block_[blockRead_ * static_cast<size_t>(channels_)];
    // Files with more than two channels play their first two, the front pair in every common layout.
    frame[0] = in[0];
    frame[1] = channels_ > 1 ? in[1] : in[0];
    ++blockRead_;
    return true;
}

size_t StreamDecoder::read(float* out, size_t frames) {
    size_t produced = 0;
    while (produced < frames && haveCurrent_) {
        // Past the last file frame there is nothing to interpolate towards; hold the last value for
        // the fraction of a frame that remains.
        float t = haveNext_ ? static_cast<float>(phase_) : 0.0f;
        out[2 * produced] = current_[0] + (next_[0] - current_[0]) * t;
        out[2 * produced + 1] = current_[1] + (next_[1] - current_[1]) * t;
        ++produced;
        phase_ += step_;
        while (phase_ >= 1.0 && haveCurrent_) {
            phase_ -= 1.0;
            current_[0] = next_[0];
            current_[1] = next_[1];
            haveCurrent_ = haveNext_;
            haveNext_ = haveNext_ && pull(next_);
        }
    }
    return produced;
}

}  // namespace sound
