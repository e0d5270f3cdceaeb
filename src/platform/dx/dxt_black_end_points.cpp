#include "platform/dx/dxt_black_end_points.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DP_DXT_SCAN_AVX2 1
#endif

namespace dx {
namespace {

// The end points are the low 32 bits of the block's colour word, tested as two 16-bit lanes (a lane is
// zero when subtracting one borrows into its top bit). `Stride` is the block's size in 64-bit words; a
// constant stride and no branches let the loop vectorize on any machine.
template <size_t Stride>
bool anyBlackEndPointPortable(const uint8_t* bytes, size_t size, size_t colourOffset) {
    uint64_t borrows = 0;
    const size_t words = size / 8;
    for (size_t i = colourOffset / 8; i < words; i += Stride) {
        uint64_t word;
        std::memcpy(&word, bytes + i * 8, 8);
        const uint64_t ends = word & 0xffffffffu;
        borrows |= (ends - 0x00010001u) & ~ends;
    }
    return (borrows & 0x80008000u) != 0;
}

#if DP_DXT_SCAN_AVX2
// The smallest value of every 16-bit lane over the level, 128 bytes a step in four independent minima:
// one instruction per 32 bytes, so the search runs at the speed the level comes out of the cache. Lane
// positions repeat with the block size (8 or 16 bytes divide 32), so at the end the lanes that hold end
// points tell whether any end point was 0. `endPointBytes` marks those lanes' bytes in a 32-byte row.
// `done` receives how many bytes it looked at: all but the last few (fewer than 128, whole blocks).
[[gnu::target("avx2")]] bool anyZeroEndPointAvx2(const uint8_t* bytes, size_t size, uint32_t endPointBytes,
                                                 size_t& done) {
    __m256i a = _mm256_set1_epi16(-1), b = a, c = a, d = a;
    size_t at = 0;
    for (; at + 128 <= size; at += 128) {
        const auto* row = reinterpret_cast<const __m256i*>(bytes + at);
        a = _mm256_min_epu16(a, _mm256_loadu_si256(row));
        b = _mm256_min_epu16(b, _mm256_loadu_si256(row + 1));
        c = _mm256_min_epu16(c, _mm256_loadu_si256(row + 2));
        d = _mm256_min_epu16(d, _mm256_loadu_si256(row + 3));
    }
    done = at;
    const __m256i least = _mm256_min_epu16(_mm256_min_epu16(a, b), _mm256_min_epu16(c, d));
    const auto zeroBytes = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi16(least, _mm256_setzero_si256())));
    return (zeroBytes & endPointBytes) != 0;
}
#endif

// One piece of a level, searched from its start.
bool anyBlackEndPointIn(bool eightByteBlocks, const uint8_t* bytes, size_t size) {
    const size_t colourOffset = eightByteBlocks ? 0 : 8;
    size_t done = 0;
#if DP_DXT_SCAN_AVX2
    if (__builtin_cpu_supports("avx2")) {
        // DXT1: bytes 0-3 of every 8; DXT2-5: bytes 8-11 of every 16.
        const uint32_t endPointBytes = eightByteBlocks ? 0x0f0f0f0fu : 0x0f000f00u;
        if (anyZeroEndPointAvx2(bytes, size, endPointBytes, done)) return true;
    }
#endif
    bytes += done;
    size -= done;
    return eightByteBlocks ? anyBlackEndPointPortable<1>(bytes, size, colourOffset)
                           : anyBlackEndPointPortable<2>(bytes, size, colourOffset);
}

}  // namespace

bool anyBlackEndPoint(D3DFORMAT format, const uint8_t* bytes, size_t size) {
    // The level is searched piece by piece from its end back to its start, so the bytes left in the
    // nearest cache are the level's first ones, where the driver's copy of the level starts next.
    constexpr size_t kPiece = 16 * 1024;  // whole blocks of either size
    const bool eightByteBlocks = format == D3DFMT_DXT1;
    const size_t blockBytes = eightByteBlocks ? 8 : 16;
    size = size / blockBytes * blockBytes;
    for (size_t end = size; end > 0;) {
        const size_t start = (end - 1) / kPiece * kPiece;
        if (anyBlackEndPointIn(eightByteBlocks, bytes + start, end - start)) return true;
        end = start;
    }
    return false;
}

}  // namespace dx
