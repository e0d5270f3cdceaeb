#pragma once
// Streams: WAV, Ogg Vorbis, FLAC, MP3 and the other formats the readers decode (reader.h), decoded as
// they play and brought to the mixer's 44100 Hz stereo.

#include <memory>
#include <string>

#include "platform/sound/reader.h"
#include "platform/sound/source.h"

namespace sound {

class StreamSource : public Source {
public:
    // Opens the bytes, which must outlive the source; nullptr with a reason in `error` when they are not
    // a stream this decoder knows.
    static std::unique_ptr<StreamSource> open(const void* data, size_t size, std::string& error);

    size_t read(float* out, size_t frames, std::vector<Strike>* strikes) override;
    int64_t seek(int64_t frame) override;
    int64_t length() const override { return length_; }
    bool loops() const override { return false; }

private:
    StreamSource() = default;
    // Next file frame as stereo into `frame`; false at the end of the file.
    bool pull(float frame[2]);
    void restart(double phase);

    std::unique_ptr<PcmReader> reader_;
    int channels_ = 0;
    double step_ = 1.0;  // file frames per output frame
    int64_t length_ = 0;
    // Linear interpolation between the file frames `current_` and `next_`, `phase_` of the way.
    float current_[2] = {0, 0};
    float next_[2] = {0, 0};
    double phase_ = 0.0;
    bool haveCurrent_ = false;
    bool haveNext_ = false;
    std::vector<float> block_;
    size_t blockFrames_ = 0;
    size_t blockRead_ = 0;
};

}  // namespace sound
