#pragma once
// Tracker modules (MOD, XM, S3M, IT and everything else libopenmpt reads), rendered at 44100 Hz
// stereo, with the instrument strikes of the pattern data reported as they are rendered.

#include <memory>
#include <string>

#include "platform/sound/source.h"

namespace openmpt {
class module;
}

namespace sound {

struct ModuleOptions {
    bool ramp = false;  // soften volume steps, so note starts and cuts do not click
    bool loop = false;  // start again at the end instead of stopping
};

class ModuleSource : public Source {
public:
    // Loads the bytes (the module keeps its own copy); nullptr with a reason in `error` when they are not
    // a module.
    static std::unique_ptr<ModuleSource> open(const void* data, size_t size, const ModuleOptions& options,
                                              std::string& error);
    ~ModuleSource() override;

    size_t read(float* out, size_t frames, std::vector<Strike>* strikes) override;
    int64_t seek(int64_t frame) override;
    int64_t length() const override { return length_; }
    bool loops() const override { return loop_; }

private:
    ModuleSource() = default;
    void reportRow(std::vector<Strike>& strikes);
    int rowVolume(int pattern, int row, int channel) const;
    // The frame where the row just seen began, found within the slice [sliceStart, frame_) the change
    // showed up after; notes the row's own length for the next one.
    int64_t rowStartIn(int64_t sliceStart);
    int64_t currentRowFrames() const;

    std::unique_ptr<openmpt::module> module_;
    bool loop_ = false;
    int64_t length_ = 0;
    int64_t frame_ = 0;  // frames rendered since the last seek, on the source's timeline
    int lastOrder_ = -1;
    int lastRow_ = -1;
    // Where the current row began and how long it lasts at its speed and tempo (0: unknown).
    int64_t rowStart_ = 0;
    int64_t rowFrames_ = 0;
};

}  // namespace sound
