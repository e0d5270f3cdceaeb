#pragma once
// The last lines the program printed, for the authors' overlay: a small ring of complete lines, each
// marked when it reads as a warning or an error. `captureStandardOutput` feeds it with everything
// written through stdout and stderr, while the text still goes where it always went.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace os {

struct LogLine {
    std::string text;
    bool warning = false;  // a warning, an error or a failure: the overlay highlights it
};

class LogTail {
public:
    explicit LogTail(size_t capacity = 64) : capacity_(capacity == 0 ? 1 : capacity) {}

    // Appends printed text: complete lines go into the ring (the oldest drop out once it is full), a
    // line still open waits for its end. Carriage returns (progress lines rewriting themselves) start
    // the open line afresh. Thread-safe.
    void write(const char* text, size_t size);
    // The last `count` complete lines, oldest first.
    std::vector<LogLine> last(size_t count) const;
    size_t capacity() const { return capacity_; }

    // Whether a printed line reads as a warning: it says warning, error, failure, abort, or that
    // something was not reloaded or cannot be done, or it is a loader's report on a file (FX:,
    // TEXTURE:, MESH:, AUDIO:, DEMO:).
    static bool isWarning(const std::string& line);

private:
    void push(std::string line);

    const size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<LogLine> lines_;
    std::string open_;
};

// From now on, what the program writes through stdout and stderr also goes into `tail` (which must
// outlive the capture: the streams are put back at exit before anything made earlier is destroyed). The text
// is written to the same descriptors at once, as before, so nothing is held back if the program ends or
// crashes; stdout becomes line-buffered, stderr stays unbuffered. False (and nothing changed) when the
// streams cannot be wrapped.
bool captureStandardOutput(LogTail& tail);
// Puts the original streams back (what was still buffered is written first).
void releaseStandardOutput();

}  // namespace os
