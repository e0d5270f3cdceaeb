#include "data/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace data {

namespace {

void appendByteEscape(std::string& out, unsigned char byte) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", byte);
    out += escape;
}

void appendCodePointEscape(std::string& out, uint32_t codePoint) {
    char escape[12];
    std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
    out += escape;
}

// Code points that steer a terminal or reorder what it shows: the C1 controls and the bidirectional
// overrides and isolates.
bool isControlCodePoint(uint32_t c) {
    return (c >= 0x80 && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Length of the well-formed UTF-8 sequence at `s` (2 to 4) and its code point; 0 when it is not one.
size_t decodeUtf8(std::string_view s, size_t at, uint32_t& codePoint) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
    const unsigned char lead = byte(0);
    size_t length = lead >= 0xf0 && lead <= 0xf4   ? 4
                    : lead >= 0xe0                 ? 3
                    : lead >= 0xc2 && lead <= 0xdf ? 2
                                                   : 0;
    if (length == 0 || at + length > s.size()) return 0;
    // The lead byte keeps its low 7 - length bits, and each continuation byte adds 6 more. For E2
    // 80 AE the value goes 0x2, then 0x80, then 0x202e.
    codePoint = lead & (0xff >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3f);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kMinimum[length] || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
        return 0;
    return length;
}

std::string escaped(std::string_view text, bool keepLines) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            if ((c >= 0x20 && c != 0x7f) || (keepLines && (c == '\n' || c == '\t'))) {
                out += char(c);
            } else {
                appendByteEscape(out, c);
            }
            ++at;
            continue;
        }
        uint32_t codePoint = 0;
        const size_t length = decodeUtf8(text, at, codePoint);
        if (length == 0) {
            appendByteEscape(out, c);
            ++at;
        } else if (isControlCodePoint(codePoint)) {
            appendCodePointEscape(out, codePoint);
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

}  // namespace

std::string printableName(std::string_view text) {
    return escaped(text, false);
}

std::string printableText(std::string_view text) {
    return escaped(text, true);
}

}  // namespace data
