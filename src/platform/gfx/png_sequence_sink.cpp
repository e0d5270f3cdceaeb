/*
 * writeFrame copies each frame into a queue shared under one mutex, and the worker threads take
 * frames from its front and compress each into its own numbered file, so files can finish out of
 * order. One condition variable wakes both sides: the frame loop waits for room, and workers wait
 * for a frame or for stopping_. The first failed write is kept in failure_; it empties the queue
 * and makes later writeFrame calls fail. finish and the destructor set stopping_ and join the
 * workers, which write what is still queued before they return.
 */
#include "platform/gfx/png_sequence_sink.h"

#include <algorithm>
#include <cstdio>

#include "platform/gfx/png_writer.h"

namespace gfx {

PngSequenceSink::PngSequenceSink(std::string folder, int workers)
    : folder_(std::move(folder)), maxQueued_(size_t(std::max(1, workers)) * 2) {
    for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { work(); });
}

PngSequenceSink::~PngSequenceSink() {
    stopWorkers();
}

bool PngSequenceSink::writeFrame(const uint8_t* rgba, int width, int height, std::string& error) {
    Frame frame;
    frame.width = width;
    frame.height = height;
    // The copy is made before taking the lock, so copying never holds up the workers, and the
    // caller's buffer is free once this returns.
    frame.rgba.assign(rgba, rgba + size_t(width) * size_t(height) * 4);
    std::unique_lock lock(mutex_);
    // A bounded queue: when compression falls behind, the frame loop waits instead of holding every
    // frame of the render in memory.
    queueChanged_.wait(lock, [&] { return queue_.size() < maxQueued_ || !failure_.empty(); });
    if (!failure_.empty()) {
        error += failure_;
        return false;
    }
    // The index is given under the lock in the order frames are submitted, so the file names
    // follow that order whichever worker writes them.
    frame.index = queued_++;
    queue_.push_back(std::move(frame));
    queueChanged_.notify_all();
    return true;
}

void PngSequenceSink::work() {
    for (;;) {
        Frame frame;
        {
            std::unique_lock lock(mutex_);
            queueChanged_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            // The queue is empty here only when stopping_ is set, so frames still queued are
            // written before a worker returns.
            if (queue_.empty()) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
            // Wakes a frame loop that is waiting for room in the queue.
            queueChanged_.notify_all();
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", frame.index);
        std::string error;
        const bool ok = writePng(folder_ + "/" + name, frame.rgba.data(), frame.width, frame.height, error);
        std::lock_guard lock(mutex_);
        if (ok) {
            ++written_;
        } else if (failure_.empty()) {
            failure_ = error;
            // Nothing after a lost frame is worth writing: a film with a hole is not the demo.
            queue_.clear();
        }
        queueChanged_.notify_all();
    }
}

void PngSequenceSink::stopWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queueChanged_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable()) worker.join();
    workers_.clear();
}

bool PngSequenceSink::finish(std::string& error) {
    // Once the workers are joined, no thread writes failure_, so it is read without the lock.
    stopWorkers();
    if (failure_.empty()) return true;
    error += failure_;
    return false;
}

int PngSequenceSink::framesWritten() const {
    std::lock_guard lock(mutex_);
    return written_;
}

}  // namespace gfx
