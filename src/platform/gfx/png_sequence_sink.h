#pragma once
// A folder of numbered PNG frames compressed by worker threads: the frame loop only copies each frame and
// moves on, so compression (the slow part of a PNG capture) runs beside rendering on every core.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/frame_sink.h"

namespace gfx {

class PngSequenceSink : public FrameSink {
public:
    // Frames go to `folder`/frame_NNNNNN.png; `workers` threads compress them (at least one).
    PngSequenceSink(std::string folder, int workers);
    ~PngSequenceSink() override;

    // Queues a copy of the frame, waiting while the queue is full; false with the first failure of an
    // earlier frame once one happened (the frames after it are not written).
    bool writeFrame(const uint8_t* rgba, int width, int height, std::string& error) override;
    // Waits until every queued frame is on disk; false with the first failure.
    bool finish(std::string& error) override;
    // Frames on disk so far (all of them after finish).
    int framesWritten() const override;

private:
    struct Frame {
        int index = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    void work();
    void stopWorkers();

    std::string folder_;
    size_t maxQueued_;
    mutable std::mutex mutex_;
    std::condition_variable queueChanged_;
    std::deque<Frame> queue_;
    std::vector<std::thread> workers_;
    std::string failure_;
    int queued_ = 0, written_ = 0;
    bool stopping_ = false;
};

}  // namespace gfx
