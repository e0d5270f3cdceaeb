#pragma once
// The packed data file format, shared by the reader (the player) and the writer (demopack).
//
// Read through zlib's gzip interface, a package is: magic, entry count, directory size (32-bit little
// endian), the scrambled directory (per entry a NUL-terminated name with '\' separators and a 32-bit stored
// size), then each entry's stored bytes, scrambled on their own, in directory order. A name containing
// ".7ztmp" marks an LZMA entry, served under the text before the marker; its stored bytes are a 20-byte
// header (packed size, unpacked size, lc, lp, pb) and a raw LZMA1 stream without properties header.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace data::packed {

constexpr uint32_t kMagic = 0xA488BDCC;
constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxNameLength = 2047;  // bytes, without the terminator
constexpr const char* kLzmaMarker = ".7ztmp";
constexpr size_t kLzmaHeaderSize = 20;

enum EntryKind : int32_t { kPlain = 0, kLzma = 7 };

// Scrambling: each byte b of a block becomes ((b XOR 0x6D) - (i mod 256) - 0x1F) mod 256 when read, i the
// byte's index in its block (the directory, or one entry's stored bytes). `first` continues a block that is
// processed in pieces.
inline void descramble(char* bytes, size_t count, size_t first = 0) {
    auto* b = reinterpret_cast<unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<unsigned char>((b[i] ^ 0x6D) - ((first + i) & 0xFF) - 0x1F);
}

inline void scramble(char* bytes, size_t count, size_t first = 0) {
    auto* b = reinterpret_cast<unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
        b[i] = static_cast<unsigned char>((b[i] + ((first + i) & 0xFF) + 0x1F) ^ 0x6D);
}

inline uint32_t readLE32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline void writeLE32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace data::packed
