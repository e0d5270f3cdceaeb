#pragma once
// Tracker modules (MOD, XM, S3M, IT and everything else libopenmpt reads), rendered at 44100 Hz
// stereo, with the instrument strikes of the pattern data reported as they are rendered.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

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
    // One read of at most `most` frames, cut so that every tick begins with a read of its own.
    size_t step(float* out, size_t most, size_t slice);
    // Whether the read that began at `readStart` showed a new row; `rowStart` is that row's first frame.
    bool rowBegan(int64_t readStart, int64_t& rowStart);
    int64_t tickFrames() const;
    void noteRow(int64_t start);
    void reportRow(std::vector<Strike>& strikes);
    int rowVolume(int pattern, int row, int channel) const;

    std::unique_ptr<openmpt::module> module_;
    bool loop_ = false;
    int64_t length_ = 0;
    int64_t frame_ = 0;  // frames rendered since the last seek, on the source's timeline
    int lastOrder_ = -1;
    int lastRow_ = -1;
    // Where the next tick begins, as its tempo says, and whether the last read was a tick's first frame.
    int64_t nextTick_ = 0;
    bool readBeganTick_ = false;
    // The rows seen to begin, each on its exact frame, at their first visit: where seeks start from.
    struct RowMark {
        int64_t frame;
        int order;
        int row;
    };
    std::vector<RowMark> rows_;
    std::set<std::pair<int, int>> visited_;
    bool timelineExact_ = true;  // every tick since the last seek began on the frame the tempo gave
};

}  // namespace sound
