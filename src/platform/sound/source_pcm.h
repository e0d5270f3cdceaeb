#pragma once
// A music source over a decoded stream (decoded_sound.h): reads copy frames, seeks are exact.

#include <memory>

#include "platform/sound/decoded_sound.h"
#include "platform/sound/source.h"

namespace sound {

class PcmSource : public Source {
public:
    explicit PcmSource(std::shared_ptr<const DecodedSound> sound) : sound_(std::move(sound)) {}

    size_t read(float* out, size_t frames, std::vector<Strike>* strikes) override;
    int64_t seek(int64_t frame) override;
    int64_t length() const override { return sound_->frames(); }
    bool loops() const override { return false; }

private:
    std::shared_ptr<const DecodedSound> sound_;
    int64_t position_ = 0;
};

}  // namespace sound
