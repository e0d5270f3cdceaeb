#pragma once
// The character stream a demo description is read from: whitespace-separated tokens that may cross line
// ends, mixed with line reads that take the rest of the current line.
//
// A description comes from a package and may be wrong anywhere, so the reader remembers where it failed
// first and what was expected there: "line 7: expected the scene's end time (a number), found "ten"".

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>

#include "platform/os/byte_order_mark.h"

namespace demo {

class DescriptionReader {
public:
    // A byte-order mark before the text is not read.
    explicit DescriptionReader(std::string text)
        : text_(text.substr(os::byteOrderMarkLength(text))), in_(text_) {}

    // The rest of the current line (at most 1023 characters; the line feed is consumed, not kept; a
    // carriage return stays). False when the stream has failed.
    bool line(std::string& out) {
        lineStart_ = offset();
        char buffer[1024];
        in_.getline(buffer, sizeof buffer);
        out = buffer;
        if (in_.fail() && !in_.eof() && in_.gcount() == sizeof buffer - 1)
            fail("line " + std::to_string(lineAt(lineStart_)) + " is longer than 1023 characters");
        return bool(in_);
    }
    // One token into `value`; on failure `expected` says what should have stood there.
    template <class T>
    bool read(T& value, const char* expected) {
        if (!in_) return false;
        in_ >> value;
        if (!in_) failHere(expected);
        return bool(in_);
    }
    template <class T>
    DescriptionReader& operator>>(T& value) {
        in_ >> value;
        return *this;
    }
    explicit operator bool() const { return bool(in_); }
    bool good() const { return in_.good() || (in_.eof() && !in_.fail()); }
    std::istream& stream() { return in_; }
    std::streampos tell() { return in_.tellg(); }
    void seek(std::streampos pos) { in_.seekg(pos); }

    // The number (from 1) of the line the last `line` call read.
    int lineNumber() const { return lineAt(lineStart_); }
    // The number of the line the next token stands on.
    int nextTokenLine() {
        size_t at = offset();
        while (at < text_.size() && std::isspace(static_cast<unsigned char>(text_[at]))) ++at;
        return lineAt(at);
    }
    // Records, unless a failure is recorded already, that `expected` should stand at the position the
    // stream stopped at (after a record reader that works on `stream()` failed).
    void failHere(const std::string& expected) {
        if (!failure_.empty()) return;
        size_t at = offset();
        while (at < text_.size() && std::isspace(static_cast<unsigned char>(text_[at]))) ++at;
        std::string found;
        while (at + found.size() < text_.size() && found.size() < 40 &&
               !std::isspace(static_cast<unsigned char>(text_[at + found.size()])))
            found += text_[at + found.size()];
        failure_ = "line " + std::to_string(lineAt(at)) + ": expected " + expected +
                   (found.empty() ? ", but the text ends" : ", found \"" + found + "\"");
    }
    void fail(const std::string& what) {
        if (failure_.empty()) failure_ = what;
    }
    // The first failure, or empty.
    const std::string& failure() const { return failure_; }

private:
    // Where the stream stands in the text, also after it failed.
    size_t offset() {
        const std::streampos pos = in_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        return pos < 0 ? text_.size() : std::min(size_t(std::streamoff(pos)), text_.size());
    }
    // Counted only when a message needs it: a long description is read in one pass.
    int lineAt(size_t at) const {
        int line = 1;
        for (size_t i = 0; i < at && i < text_.size(); ++i) line += text_[i] == '\n';
        return line;
    }

    std::string text_;
    std::istringstream in_;
    size_t lineStart_ = 0;
    std::string failure_;
};

inline bool contains(const std::string& text, const char* marker) {
    return text.find(marker) != std::string::npos;
}

}  // namespace demo
