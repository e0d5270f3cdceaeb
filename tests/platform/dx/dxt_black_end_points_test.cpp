// The black end point search over whole DXT levels: levels of many sizes (one block, a few, more than
// one of the pieces it searches at a time, with and without a tail the wide loop leaves over), with one
// black end point planted in different places or none, against a plain block-by-block check.

#include "platform/dx/dxt_black_end_points.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace dx {
namespace {

struct Layout {
    D3DFORMAT format;
    size_t blockBytes, colourOffset;
};

// A level of `blocks` blocks whose end points are all non-zero, and whose other bytes (the indices and,
// in DXT2-5, the alpha half) are 0, so a search that looked at the wrong bytes would see zeros.
std::vector<uint8_t> levelWithoutBlack(const Layout& layout, size_t blocks, std::mt19937& random) {
    std::vector<uint8_t> bytes(blocks * layout.blockBytes, 0);
    std::uniform_int_distribution<uint32_t> endPoint(1, 0xffff);
    for (size_t block = 0; block < blocks; ++block)
        for (size_t end = 0; end < 2; ++end) {
            const auto value = uint16_t(endPoint(random));
            std::memcpy(&bytes[block * layout.blockBytes + layout.colourOffset + end * 2], &value, 2);
        }
    return bytes;
}

bool referenceHasBlack(const Layout& layout, const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at + layout.blockBytes <= bytes.size(); at += layout.blockBytes) {
        const uint8_t* colour = &bytes[at + layout.colourOffset];
        if ((colour[0] | colour[1]) == 0 || (colour[2] | colour[3]) == 0) return true;
    }
    return false;
}

TEST(DxtBlackEndPoints, FoundWhereverTheyAreAndOnlyThere) {
    const Layout layouts[] = {{D3DFMT_DXT1, 8, 0}, {D3DFMT_DXT3, 16, 8}, {D3DFMT_DXT5, 16, 8}};
    // In blocks: 1, a few, one short of the wide loop's step and one past it, 16 KB pieces of DXT1 and
    // DXT5 with and without a tail, and a 512 x 512 level.
    const size_t sizes[] = {1, 3, 15, 17, 2048, 2049, 1024, 1025, 4097, 16384};
    std::mt19937 random(7);
    for (const Layout& layout : layouts)
        for (size_t blocks : sizes) {
            std::vector<uint8_t> bytes = levelWithoutBlack(layout, blocks, random);
            EXPECT_FALSE(anyBlackEndPoint(layout.format, bytes.data(), bytes.size()))
                << layout.format << " " << blocks;
            // One end point made black: either one, in the first, a middle and the last block.
            for (size_t block : {size_t(0), blocks / 2, blocks - 1})
                for (size_t end = 0; end < 2; ++end) {
                    std::vector<uint8_t> planted = bytes;
                    std::memset(&planted[block * layout.blockBytes + layout.colourOffset + end * 2], 0, 2);
                    ASSERT_TRUE(referenceHasBlack(layout, planted));
                    EXPECT_TRUE(anyBlackEndPoint(layout.format, planted.data(), planted.size()))
                        << layout.format << " " << blocks << " block " << block << " end point " << end;
                }
            // Half an end point at 0 is not black.
            std::vector<uint8_t> half = bytes;
            half[(blocks - 1) * layout.blockBytes + layout.colourOffset + 1] = 0;
            half[(blocks - 1) * layout.blockBytes + layout.colourOffset] |= 1;
            EXPECT_EQ(anyBlackEndPoint(layout.format, half.data(), half.size()),
                      referenceHasBlack(layout, half));
        }
}

// A partial block after the last whole one is not part of the level and is not read as one.
TEST(DxtBlackEndPoints, APartialBlockAtTheEndIsIgnored) {
    std::mt19937 random(11);
    std::vector<uint8_t> bytes = levelWithoutBlack({D3DFMT_DXT1, 8, 0}, 40, random);
    bytes.resize(bytes.size() + 4, 0);
    EXPECT_FALSE(anyBlackEndPoint(D3DFMT_DXT1, bytes.data(), bytes.size()));
    EXPECT_FALSE(anyBlackEndPoint(D3DFMT_DXT1, bytes.data(), 0));
}

}  // namespace
}  // namespace dx
