#pragma once
// Decoding a stream (WAV, Ogg Vorbis, FLAC, MP3 and the other formats the readers know, reader.h) from
// its start to its end, brought to the mixer's 44100 Hz stereo. It only ever reads forward: the
// decoders' own seeking is never used, since damaged data can reach faults inside the libraries there
// (decoded_sound.h holds the whole stream in memory instead, where every position is exact).

#include <memory>
#include <string>
#include <vector>

#include "platform/sound/reader.h"

namespace sound {

class StreamDecoder {
public:
    // Opens the bytes, which must outlive the decoder; nullptr with a reason in `error` when they are
    // not a stream any decoder knows.
    static std::unique_ptr<StreamDecoder> open(const void* data, size_t size, std::string& error);

    // Decodes up to `frames` frames into `out` (interleaved stereo); 0 at the end.
    size_t read(float* out, size_t frames);
    // Length in output frames as the file states it; 0 when unknown.
    int64_t length() const { return length_; }

private:
    StreamDecoder() = default;
    // Next file frame as stereo into `frame`; false at the end of the file.
    bool pull(float frame[2]);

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
