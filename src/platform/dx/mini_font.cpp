/*
 * Parses the `.mini` bitmap-font text into a MiniFont through a small cursor class that reads
 * integers and whole lines while counting line breaks. parseMiniFont resets the font and reads the
 * fixed header fields, the atlas name line and the glyph records in order. On the first missing or
 * malformed number it appends a message with the current line number to `error` and returns false,
 * leaving the font partly filled.
 */
#include "platform/dx/mini_font.h"

#include <charconv>

#include "platform/os/byte_order_mark.h"

namespace dx {

namespace {

// Reads integers and lines from the text, counting lines for messages.
class MiniReader {
public:
    // Starts past any byte order mark so the first integer parses.
    MiniReader(const char* text, size_t size)
        : p_(text + os::byteOrderMarkLength({text, size})), end_(text + size) {}

    // Leading whitespace is skipped, and newlines are counted as they pass. One '+' is consumed
    // because std::from_chars does not accept it. Example: "  +12x" yields 12 and leaves the
    // cursor on 'x'.
    bool integer(int32_t& value) {
        while (p_ < end_ && isSpace(*p_)) {
            if (*p_ == '\n') ++line_;
            ++p_;
        }
        if (p_ < end_ && *p_ == '+') ++p_;
        auto [next, ec] = std::from_chars(p_, end_, value);
        if (ec != std::errc() || next == p_) return false;
        p_ = next;
        return true;
    }
    void skipLine() {
        while (p_ < end_ && *p_ != '\n') ++p_;
        if (p_ < end_) ++p_, ++line_;
    }
    // The rest of the line, without its line break.
    bool line(std::string& out) {
        // Only the end of input fails; a blank line succeeds with an empty string.
        if (p_ >= end_) return false;
        const char* start = p_;
        while (p_ < end_ && *p_ != '\n') ++p_;
        const char* stop = p_;
        if (p_ < end_) ++p_, ++line_;
        while (stop > start && (stop[-1] == '\r' || stop[-1] == '\n')) --stop;
        out.assign(start, stop);
        return true;
    }
    int lineNumber() const { return line_; }

private:
    static bool isSpace(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    }
    const char* p_;
    const char* end_;
    int line_ = 1;
};

}  // namespace

bool parseMiniFont(const char* text, size_t size, MiniFont& font, std::string& error) {
    font = MiniFont{};
    MiniReader in(text, size);
    auto fail = [&](const std::string& what) {
        error += "line " + std::to_string(in.lineNumber()) + ": " + what;
        return false;
    };
    if (!in.integer(font.size) || !in.integer(font.padX) || !in.integer(font.padY))
        return fail("expected the size and the two paddings");
    int32_t discarded = 0;
    if (!in.integer(font.header1) || !in.integer(font.header2) || !in.integer(font.textureWidth) ||
        !in.integer(font.textureHeight) || !in.integer(discarded))
        return fail("expected the two header values, the texture size and one more number");
    in.skipLine();
    if (!in.line(font.atlasName)) return fail("expected the atlas file name");
    int32_t count = 0;
    if (!in.integer(count)) return fail("expected the glyph count");
    for (int32_t i = 0; i < count; ++i) {
        int32_t code = 0;
        MiniGlyph g;
        if (!in.integer(code) || !in.integer(g.x) || !in.integer(g.y) || !in.integer(g.width) ||
            !in.integer(g.height) || !in.integer(g.extra1) || !in.integer(g.yOffset) ||
            !in.integer(g.extra2) || !in.integer(discarded))
            return fail("glyph record " + std::to_string(i + 1) + " of " + std::to_string(count) +
                        " is incomplete");
        // Out-of-range codes are still read in full, so the following records stay aligned. A
        // repeated code overwrites the earlier glyph.
        if (code < 0 || code > 255) continue;
        g.present = true;
        font.glyphs[size_t(code)] = g;
    }
    return true;
}

}  // namespace dx
