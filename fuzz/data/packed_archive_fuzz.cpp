// Feeds arbitrary bytes to the package reader as the (gunzipped) package stream, and the LZMA entry
// decoder on its own. Anything but a clean report of the damage is a bug.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/lzma_entry.h"
#include "data/packed_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    data::packed::Archive archive;
    std::vector<std::string> problems;
    archive.read(
        [&](char* out, size_t count) -> int64_t {
            const size_t n = std::min(count, size - at);
            if (n) std::memcpy(out, data + at, n);
            at += n;
            return int64_t(n);
        },
        problems, size);
    for (const std::string& name : archive.names()) {
        if (const auto* entry = archive.find(name)) {
            // Served entries are whole: their bytes are all readable.
            volatile char sink = entry->bytes.back();
            (void)sink;
        }
    }

    data::ByteBuffer out;
    std::string why;
    data::packed::decodeLzmaEntry(reinterpret_cast<const char*>(data), size, out, why);
    return 0;
}
