// Truevision TGA: colour-mapped (types 1, 9), true-colour (2, 10) and grey (3, 11) pictures, plain or
// run-length encoded with runs that may cross rows; 8-bit indices into 15/16/24/32-bit colour maps that
// may start at a first index other than 0; a colour map present but unused by a true-colour picture;
// the four origins.
//
// As common decoders do: 15/16-bit pixels are opaque (writers leave the attribute bit 0 whatever the
// header says), 32-bit pixels carry their alpha.

#include "platform/dx/tga_reader.h"

#include <vector>

#include "platform/dx/byte_reader.h"

namespace dx {
namespace {

struct Header {
    uint8_t idLength = 0, colorMapType = 0, imageType = 0;
    uint16_t mapFirst = 0, mapLength = 0;
    uint8_t mapBits = 0;
    uint16_t width = 0, height = 0;
    uint8_t bits = 0, descriptor = 0;
};

Header readHeader(ByteReader& in) {
    Header h;
    h.idLength = in.u8();
    h.colorMapType = in.u8();
    h.imageType = in.u8();
    h.mapFirst = in.u16();
    h.mapLength = in.u16();
    h.mapBits = in.u8();
    in.skip(4);  // origin
    h.width = in.u16();
    h.height = in.u16();
    h.bits = in.u8();
    h.descriptor = in.u8();
    return h;
}

bool plausible(const Header& h) {
    const uint8_t base = h.imageType & ~8;
    if (h.imageType & ~0xb) return false;
    if (base < 1 || base > 3 || h.colorMapType > 1) return false;
    if (base == 1 && (h.colorMapType != 1 || (h.bits != 8 && h.bits != 16))) return false;
    if (base == 2 && h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) return false;
    if (base == 3 && h.bits != 8 && h.bits != 16) return false;
    if (h.colorMapType == 1 && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)
        return false;
    return h.width > 0 && h.height > 0;
}

// One stored colour (15/16/24/32 bits, little-endian B, G, R[, A]) as ARGB.
uint32_t colour(const uint8_t* p, uint8_t bits) {
    if (bits == 15 || bits == 16) {
        const uint32_t v = uint32_t(p[0] | p[1] << 8);
        return 0xff000000u | uint32_t(widenTo8Bits((v >> 10) & 31, 5)) << 16 |
               uint32_t(widenTo8Bits((v >> 5) & 31, 5)) << 8 | widenTo8Bits(v & 31, 5);
    }
    const uint32_t alpha = bits == 32 ? p[3] : 255;
    return alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

}  // namespace

bool looksLikeTga(const void* bytes, size_t size) {
    if (size < 18) return false;
    ByteReader in(bytes, size);
    return plausible(readHeader(in));
}

bool decodeTga(const void* bytes, size_t size, Image& image, std::string& error, int64_t maxPixels) {
    ByteReader in(bytes, size);
    const Header h = readHeader(in);
    if (!in.ok() || !plausible(h)) {
        error += "not a TGA picture this reader knows";
        return false;
    }
    const int width = h.width, height = h.height;
    if (int64_t(width) * height > maxPixels) {
        error += "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    in.skip(h.idLength);
    std::vector<uint32_t> map;
    if (h.colorMapType == 1) {
        // A true-colour picture may carry a colour map it does not use: it is skipped all the same.
        const size_t entryBytes = (h.mapBits + 7) / 8;
        map.resize(h.mapLength);
        for (auto& entry : map) {
            const uint8_t* p = in.bytes(entryBytes);
            if (!p) break;
            entry = colour(p, h.mapBits);
        }
    }
    if (!in.ok()) {
        error += "the TGA colour map is truncated";
        return false;
    }
    const uint8_t base = h.imageType & ~8;
    const size_t pixelBytes = (h.bits + 7) / 8;
    auto toArgb = [&](const uint8_t* p) -> uint32_t {
        if (base == 1) {
            const uint32_t index = pixelBytes == 1 ? p[0] : uint32_t(p[0] | p[1] << 8);
            // Indices count from the map's first entry; those outside the map are black.
            return index >= h.mapFirst && index - h.mapFirst < map.size() ? map[index - h.mapFirst]
                                                                          : 0xff000000u;
        }
        if (base == 3) {
            const uint32_t alpha = pixelBytes == 2 ? p[1] : 255;
            return alpha << 24 | uint32_t(p[0]) * 0x010101u;
        }
        return colour(p, h.bits);
    };

    // The pixels in file order, runs decoded across row ends. Before they are allocated, the bytes must be
    // able to hold them: all of them, or a run packet per 128 pixels.
    const size_t count = size_t(width) * size_t(height);
    const size_t least = h.imageType & 8 ? (count + 127) / 128 * (1 + pixelBytes) : count * pixelBytes;
    if (least > in.remaining()) {
        error += "the TGA pixels are truncated (" + std::to_string(in.remaining()) + " bytes for " +
                 std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    std::vector<uint32_t> pixels(count);
    if (h.imageType & 8) {
        size_t done = 0;
        while (done < count) {
            const uint8_t packet = in.u8();
            const size_t run = (packet & 0x7f) + 1u;
            if (packet & 0x80) {
                const uint8_t* p = in.bytes(pixelBytes);
                if (!p) break;
                const uint32_t value = toArgb(p);
                for (size_t i = 0; i < run && done < count; ++i) pixels[done++] = value;
            } else {
                for (size_t i = 0; i < run && done < count; ++i) {
                    const uint8_t* p = in.bytes(pixelBytes);
                    if (!p) break;
                    pixels[done++] = toArgb(p);
                }
            }
            if (!in.ok()) break;
        }
        if (done < count) {
            error += "the TGA pixel runs end after " + std::to_string(done) + " of " + std::to_string(count) +
                     " pixels";
            return false;
        }
    } else {
        const uint8_t* p = in.bytes(count * pixelBytes);
        if (!p) {
            error += "the TGA pixels are truncated";
            return false;
        }
        for (size_t i = 0; i < count; ++i) pixels[i] = toArgb(p + i * pixelBytes);
    }

    // Bit 4: rows run right to left; bit 5: the first row is the top.
    const bool rightToLeft = h.descriptor & 0x10, topFirst = h.descriptor & 0x20;
    image.width = width;
    image.height = height;
    image.fileChannels = (base == 2 && h.bits == 32) || (base == 3 && h.bits == 16) ? 4 : 3;
    if (base == 1 && h.mapBits == 32) image.fileChannels = 4;
    image.rgba.resize(count * 4);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const uint32_t argb = pixels[size_t(row) * width + column];
            const int x = rightToLeft ? width - 1 - column : column, y = topFirst ? row : height - 1 - row;
            uint8_t* out = &image.rgba[(size_t(y) * width + x) * 4];
            out[0] = uint8_t(argb >> 16);
            out[1] = uint8_t(argb >> 8);
            out[2] = uint8_t(argb);
            out[3] = uint8_t(argb >> 24);
        }
    return true;
}

}  // namespace dx
