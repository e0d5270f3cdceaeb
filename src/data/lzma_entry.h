#pragma once
// Decoding of LZMA-compressed package entries.

#include <cstdint>
#include <string>
#include <vector>

#include "data/byte_buffer.h"

namespace data::packed {

struct LzmaProperties {
    uint32_t lc = 3;  // literal context bits
    uint32_t lp = 0;  // literal position bits
    uint32_t pb = 2;  // position bits
};

// Whether the coder supports the properties (lc + lp <= 4, pb <= 4).
bool validLzmaProperties(const LzmaProperties& props);

// Decodes an entry's descrambled stored bytes (20-byte header + raw stream) into `out`. False, with the
// reason in `why`, when the header or the stream is damaged or the stream yields another byte count
// than the header promises.
bool decodeLzmaEntry(const char* stored, size_t storedSize, ByteBuffer& out, std::string& why);

}  // namespace data::packed
