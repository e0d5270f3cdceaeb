/*
 * Keeps a ring of recent printed lines, fed by swapping stdout and stderr for glibc cookie
 * streams. Each write on a wrapped stream reaches the original descriptor first, then
 * LogTail::write, which cuts the text into lines and classifies each with isWarning under the
 * tail's mutex. A Capture record per stream holds the tail, the descriptor and the original
 * stream; a non-null original marks that capture as active.
 */
#include "platform/os/log_tail.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace os {

void LogTail::write(const char* text, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\n') {
            push(std::move(open_));
            // A moved-from string is valid but unspecified, so it is emptied before the next line
            // collects.
            open_.clear();
        } else if (c == '\r') {
            open_.clear();
        } else {
            open_ += c;
        }
    }
}

void LogTail::push(std::string line) {
    // The constructor makes capacity at least 1, so dropping the oldest first keeps the ring
    // within it.
    if (lines_.size() == capacity_) lines_.pop_front();
    const bool warning = isWarning(line);
    lines_.push_back({std::move(line), warning});
}

std::vector<LogLine> LogTail::last(size_t count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t n = std::min(count, lines_.size());
    return std::vector<LogLine>(lines_.end() - std::ptrdiff_t(n), lines_.end());
}

bool LogTail::isWarning(const std::string& line) {
    std::string lower(line.size(), ' ');
    // Characters pass through unsigned char, since std::tolower on a negative char is undefined.
    std::transform(line.begin(), line.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Words match anywhere, whatever their case ("Shader ERROR" counts); the area prefixes below
    // match only at the very start of the line, case and all.
    for (const char* word : {"warning", "error", "fail", "abort", "not reloaded", "cannot"})
        if (lower.find(word) != std::string::npos) return true;
    // The loaders' reports of a file they could not take.
    for (const char* area : {"FX: ", "TEXTURE: ", "MESH: ", "AUDIO: ", "DEMO: "})
        if (line.rfind(area, 0) == 0) return true;
    return false;
}

namespace {

struct Capture {
    LogTail* tail = nullptr;
    int fd = -1;
    FILE* original = nullptr;
};
Capture stdoutCapture, stderrCapture;

// Writes everything to the descriptor before the tail sees it: the text goes out first, whatever
// happens next.
ssize_t writeThrough(void* cookie, const char* bytes, size_t size) {
    auto* capture = static_cast<Capture*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(capture->fd, bytes + done, size - done);
        // An interrupted write is retried; any other failure, or a write of nothing, ends the loop
        // with the rest unwritten.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) break;
        done += size_t(wrote);
    }
    // The tail always gets the whole text, and stdio is told all of it was written.
    capture->tail->write(bytes, size);
    return ssize_t(size);
}

bool wrap(FILE*& stream, Capture& capture, LogTail& tail, int fd, int buffering) {
    capture = {&tail, fd, stream};
    cookie_io_functions_t functions{};
    functions.write = writeThrough;
    FILE* wrapped = fopencookie(&capture, "w", functions);
    if (!wrapped) return false;
    setvbuf(wrapped, nullptr, buffering, buffering == _IONBF ? 0 : BUFSIZ);
    // Text already buffered in the original stream goes out before the swap, so output stays in
    // order.
    std::fflush(stream);
    stream = wrapped;
    return true;
}

void unwrap(FILE*& stream, Capture& capture) {
    if (!capture.original) return;
    FILE* wrapped = stream;
    // The capture is cleared only after fclose, whose flush of the wrapped buffer still runs
    // writeThrough and so still reaches the descriptor and the tail.
    stream = capture.original;
    std::fclose(wrapped);
    capture = {};
}

}  // namespace

bool captureStandardOutput(LogTail& tail) {
    // A second call keeps the first capture and its tail; the tail passed now is not used.
    if (stdoutCapture.original) return true;
    // The streams are put back before anything registered earlier (the tail itself) is destroyed at
    // exit; what is still buffered then goes straight out.
    static const bool releasedAtExit = std::atexit(releaseStandardOutput) == 0;
    (void)releasedAtExit;
    if (!wrap(stdout, stdoutCapture, tail, STDOUT_FILENO, _IOLBF)) {
        stdoutCapture = {};
        return false;
    }
    if (!wrap(stderr, stderrCapture, tail, STDERR_FILENO, _IONBF)) {
        // A stderr failure undoes stdout's wrap, so a false return leaves both streams as they
        // were.
        unwrap(stdout, stdoutCapture);
        stderrCapture = {};
        return false;
    }
    return true;
}

void releaseStandardOutput() {
    unwrap(stderr, stderrCapture);
    unwrap(stdout, stdoutCapture);
}

}  // namespace os
