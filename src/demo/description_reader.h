#pragma once
// The character stream a demo description is read from: whitespace-separated tokens that may cross line
// ends, mixed with line reads that take the rest of the current line.

#include <sstream>
#include <string>

namespace demo {

class DescriptionReader {
public:
    explicit DescriptionReader(std::string text) : in_(std::move(text)) {}

    // The rest of the current line (at most 1023 characters; the line feed is consumed, not kept; a
    // carriage return stays). False when the stream has failed.
    bool line(std::string& out) {
        char buffer[1024];
        in_.getline(buffer, sizeof buffer);
        out = buffer;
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

private:
    std::istringstream in_;
};

inline bool contains(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

}  // namespace demo
