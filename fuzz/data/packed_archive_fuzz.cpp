// Feeds arbitrary bytes to the package reader as the (gunzipped) package stream, and the LZMA entry
// decoder on its own. Anything but a clean report of the damage is a bug.
//
// The input is taken in descrambled form and scrambled here, region by region as a writer would, so the
// fuzzer mutates names, sizes and LZMA headers directly instead of bytes it cannot relate to them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/lzma_entry.h"
#include "data/packed_archive.h"
#include "data/packed_format.h"

namespace {

using namespace data::packed;

// Scrambles the directory and each entry region that the (plain) directory describes.
std::vector<char> scrambleRegions(const uint8_t* data, size_t size) {
    std::vector<char> bytes(data, data + size);
    if (size < kHeaderSize) return bytes;
    const size_t directorySize = std::min<size_t>(readLE32(bytes.data() + 8), size - kHeaderSize);
    const int32_t count = int32_t(readLE32(bytes.data() + 4));
    std::vector<size_t> storedSizes;
    for (size_t at = 0; int32_t(storedSizes.size()) < count;) {
        const char* start = bytes.data() + kHeaderSize + at;
        const void* nul = at < directorySize ? std::memchr(start, 0, directorySize - at) : nullptr;
        if (!nul) break;
        const size_t nameLength = static_cast<const char*>(nul) - start;
        if (at + nameLength + 5 > directorySize) break;
        storedSizes.push_back(readLE32(start + nameLength + 1));
        at += nameLength + 5;
    }
    scramble(bytes.data() + kHeaderSize, directorySize);
    size_t at = kHeaderSize + directorySize;
    for (size_t stored : storedSizes) {
        const size_t n = std::min(stored, size - at);
        scramble(bytes.data() + at, n);
        at += n;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* plain, size_t size) {
    const std::vector<char> stream = scrambleRegions(plain, size);
    const char* data = stream.data();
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
    decodeLzmaEntry(reinterpret_cast<const char*>(plain), size, out, why);
    return 0;
}
