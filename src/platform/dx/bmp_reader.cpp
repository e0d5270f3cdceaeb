// Windows and OS/2 bitmaps, every variant the tools of the era wrote: OS/2 1.x and 2.x headers, Windows
// headers from BITMAPINFOHEADER to V5, 1/2/4/8-bit palettes (also shorter than the bit depth allows),
// 16/24/32-bit pixels, RLE4, RLE8 and OS/2's RLE24, BI_BITFIELDS and BI_ALPHABITFIELDS masks of any width,
// bottom-up and top-down rows.
//
// As common decoders do: a 32-bit BI_RGB picture is opaque (its fourth byte is padding); alpha comes only
// from an alpha mask, and a picture whose alpha is 0 everywhere is opaque; a palette index beyond the
// palette is black; pixels an RLE stream skips over are palette entry 0 (black for RLE24).

#include "platform/dx/bmp_reader.h"

#include <algorithm>
#include <bit>

#include "platform/dx/byte_reader.h"

namespace dx {
namespace {

enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kJpegOrRle24 = 4,  // BI_JPEG on Windows, RLE24 in OS/2 2.x headers
    kPngEmbedded = 5,
    kAlphaBitFields = 6,
};

struct Header {
    int32_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = kRgb, colorsUsed = 0;
    uint32_t masks[4] = {};  // red, green, blue, alpha
    bool hasAlphaMask = false;
    bool core = false;   // OS/2 1.x: three-byte palette entries
    bool os2v2 = false;  // OS/2 2.x: compression 4 is RLE24
    size_t headerEnd = 0;
};

// One channel of a bit-field mask, widened to 8 bits by repeating its bits (narrower channels) or
// keeping its top 8 bits (wider ones).
struct Channel {
    uint32_t mask = 0, shift = 0, bits = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        shift = uint32_t(std::countr_zero(m));
        bits = uint32_t(std::bit_width(m >> shift));
    }
    uint8_t operator()(uint32_t pixel) const {
        return mask ? widenTo8Bits((pixel & mask) >> shift, bits) : 0;
    }
};

bool readHeader(ByteReader& in, Header& h, std::string& error) {
    const uint32_t headerSize = in.u32();
    const size_t start = in.position() - 4;
    if (headerSize == 12) {
        h.core = true;
        h.width = in.u16();
        h.height = in.i16();
        in.u16();  // planes
        h.bitCount = in.u16();
    } else if (headerSize >= 16 && headerSize <= 124) {
        h.width = in.i32();
        h.height = in.i32();
        in.u16();
        h.bitCount = in.u16();
        if (headerSize >= 20) h.compression = in.u32();
        if (headerSize >= 36) {
            in.skip(12);  // image size, resolution
            h.colorsUsed = in.u32();
        }
        h.os2v2 = headerSize == 64 || (headerSize < 40 && headerSize != 12);
        if (headerSize >= 52) {
            in.seek(start + 40);
            for (int i = 0; i < 3; ++i) h.masks[i] = in.u32();
        }
        if (headerSize >= 56) {
            h.masks[3] = in.u32();
            h.hasAlphaMask = true;
        }
    } else {
        error += "unknown bitmap header size " + std::to_string(headerSize);
        return false;
    }
    in.seek(start + headerSize);
    // A BITMAPINFOHEADER carries its masks after itself.
    if (headerSize == 40 && (h.compression == kBitFields || h.compression == kAlphaBitFields)) {
        for (int i = 0; i < 3; ++i) h.masks[i] = in.u32();
        if (h.compression == kAlphaBitFields) {
            h.masks[3] = in.u32();
            h.hasAlphaMask = true;
        }
    }
    h.headerEnd = in.position();
    if (!in.ok()) {
        error += "the bitmap header is truncated";
        return false;
    }
    return true;
}

bool checkHeader(const Header& h, std::string& error) {
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) {
        error += "the bitmap is " + std::to_string(h.width) + "x" + std::to_string(h.height) + " pixels";
        return false;
    }
    const uint32_t bits = h.bitCount;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error += "unsupported bitmap depth of " + std::to_string(bits) + " bits";
        return false;
    }
    const uint32_t c = h.compression;
    const bool valid = c == kRgb || (c == kRle8 && bits == 8) || (c == kRle4 && bits == 4) ||
                       ((c == kBitFields || c == kAlphaBitFields) && (bits == 16 || bits == 32)) ||
                       (c == kJpegOrRle24 && h.os2v2 && bits == 24);
    if (!valid) {
        if (c == kJpegOrRle24 || c == kPngEmbedded)
            error += "bitmaps holding an embedded JPEG or PNG are not supported";
        else if (c == kBitFields && h.os2v2)
            error += "OS/2 Huffman-compressed bitmaps are not supported";
        else
            error += "unsupported bitmap compression " + std::to_string(c) + " for " + std::to_string(bits) +
                     " bits";
        return false;
    }
    return true;
}

class PixelSink {
public:
    PixelSink(Image& image, bool topDown) : image_(image), topDown_(topDown) {}
    // Row `row` in file order (0: the first row stored).
    uint8_t* at(int x, int row) {
        const int y = topDown_ ? row : image_.height - 1 - row;
        return &image_.rgba[(size_t(y) * size_t(image_.width) + size_t(x)) * 4];
    }
    void put(int x, int row, uint32_t argb) {
        if (x < 0 || x >= image_.width || row < 0 || row >= image_.height) return;
        uint8_t* p = at(x, row);
        p[0] = uint8_t(argb >> 16);
        p[1] = uint8_t(argb >> 8);
        p[2] = uint8_t(argb);
        p[3] = uint8_t(argb >> 24);
    }

private:
    Image& image_;
    bool topDown_;
};

// The palette as opaque ARGB; 256 entries, those beyond the file's black.
std::vector<uint32_t> readPalette(ByteReader& in, const Header& h, size_t pixelStart) {
    std::vector<uint32_t> palette(256, 0xff000000u);
    if (h.bitCount > 8) return palette;
    const size_t entrySize = h.core ? 3 : 4;
    size_t count = h.colorsUsed ? h.colorsUsed : size_t(1) << h.bitCount;
    // A palette never runs into the pixels: shorter palettes than the depth allows are common.
    if (pixelStart > h.headerEnd) count = std::min(count, (pixelStart - h.headerEnd) / entrySize);
    count = std::min<size_t>(count, 256);
    in.seek(h.headerEnd);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = in.bytes(entrySize);
        if (!e) break;
        palette[i] = 0xff000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    return palette;
}

bool decodeRows(ByteReader& in, const Header& h, const std::vector<uint32_t>& palette, PixelSink& out,
                int width, int height, std::string& error) {
    const size_t stride = ((size_t(width) * h.bitCount + 31) / 32) * 4;
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    bool alpha = h.hasAlphaMask && masks[3] != 0;
    if (h.compression == kRgb) {
        alpha = false;
        if (h.bitCount == 16) {
            masks[0] = 0x7c00;
            masks[1] = 0x03e0;
            masks[2] = 0x001f;
        } else {
            masks[0] = 0xff0000;
            masks[1] = 0x00ff00;
            masks[2] = 0x0000ff;
        }
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alphaChannel(alpha ? masks[3] : 0);
    for (int row = 0; row < height; ++row) {
        const uint8_t* line = in.bytes(stride);
        if (!line) {
            error += "the bitmap's pixels end after " + std::to_string(row) + " of " +
                     std::to_string(height) + " rows";
            return false;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t argb;
            switch (h.bitCount) {
                case 1:
                case 2:
                case 4:
                case 8: {
                    const size_t bit = size_t(x) * h.bitCount;
                    const uint32_t index =
                        (line[bit / 8] >> (8 - h.bitCount - bit % 8)) & ((1u << h.bitCount) - 1);
                    argb = palette[index];
                    break;
                }
                case 24:
                    argb = 0xff000000u | uint32_t(line[x * 3 + 2]) << 16 | uint32_t(line[x * 3 + 1]) << 8 |
                           line[x * 3];
                    break;
                default: {
                    const uint32_t pixel = h.bitCount == 16
                                               ? uint32_t(line[x * 2] | line[x * 2 + 1] << 8)
                                               : uint32_t(line[x * 4]) | uint32_t(line[x * 4 + 1]) << 8 |
                                                     uint32_t(line[x * 4 + 2]) << 16 |
                                                     uint32_t(line[x * 4 + 3]) << 24;
                    const uint8_t a = alpha ? alphaChannel(pixel) : 255;
                    argb = uint32_t(a) << 24 | uint32_t(red(pixel)) << 16 | uint32_t(green(pixel)) << 8 |
                           blue(pixel);
                }
            }
            out.put(x, row, argb);
        }
    }
    return true;
}

// RLE4, RLE8 and RLE24: runs and absolute stretches, with end-of-line, end-of-bitmap and delta escapes.
// Pixels past the picture's edges are dropped; a stream that ends early leaves the rest as it was.
void decodeRle(ByteReader& in, const Header& h, const std::vector<uint32_t>& palette, PixelSink& out) {
    const bool rle24 = h.bitCount == 24;
    int x = 0, row = 0;
    auto colour = [&](const uint8_t* bgr) {
        return 0xff000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
    };
    while (in.ok() && in.remaining() >= 2) {
        const uint8_t count = in.u8();
        if (count > 0) {
            if (rle24) {
                const uint8_t* bgr = in.bytes(3);
                if (!bgr) return;
                for (int i = 0; i < count; ++i) out.put(x++, row, colour(bgr));
            } else {
                const uint8_t value = in.u8();
                for (int i = 0; i < count; ++i) {
                    const uint32_t index = h.bitCount == 4 ? (i % 2 ? value & 0xf : value >> 4) : value;
                    out.put(x++, row, palette[index]);
                }
            }
            continue;
        }
        const uint8_t escape = in.u8();
        if (escape == 0) {
            x = 0;
            ++row;
        } else if (escape == 1) {
            return;
        } else if (escape == 2) {
            x += in.u8();
            row += in.u8();
        } else {
            // An absolute stretch of `escape` pixels, padded to a 16-bit boundary.
            const size_t bytes = rle24 ? size_t(escape) * 3 : h.bitCount == 4 ? (escape + 1) / 2 : escape;
            const uint8_t* data = in.bytes(bytes + (bytes & 1));
            if (!data) return;
            for (int i = 0; i < escape; ++i) {
                if (rle24) {
                    out.put(x++, row, colour(data + i * 3));
                } else {
                    const uint32_t index =
                        h.bitCount == 4 ? (i % 2 ? data[i / 2] & 0xf : data[i / 2] >> 4) : data[i];
                    out.put(x++, row, palette[index]);
                }
            }
        }
        if (row >= 0x10000000) return;
    }
}

}  // namespace

bool isBmp(const void* bytes, size_t size) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return size >= 2 && b[0] == 'B' && b[1] == 'M';
}

bool decodeBmp(const void* bytes, size_t size, Image& image, std::string& error, int64_t maxPixels) {
    ByteReader in(bytes, size);
    in.skip(10);
    const uint32_t pixelOffset = in.u32();
    Header h;
    if (!readHeader(in, h, error) || !checkHeader(h, error)) return false;
    const int width = h.width, height = h.height < 0 ? -h.height : h.height;
    if (int64_t(width) * height > maxPixels) {
        error += "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    // Some writers leave the pixel offset at 0 or point it inside the headers: the pixels then follow the
    // palette.
    const std::vector<uint32_t> palette = readPalette(in, h, pixelOffset);
    size_t start = pixelOffset;
    if (pixelOffset < h.headerEnd) start = in.position();
    in.seek(start);
    if (!in.ok()) {
        error += "the bitmap's pixel offset " + std::to_string(pixelOffset) + " lies beyond its " +
                 std::to_string(size) + " bytes";
        return false;
    }
    // Uncompressed rows must all be there before their pixels are allocated.
    const bool runLength = h.compression == kRle4 || h.compression == kRle8 || h.compression == kJpegOrRle24;
    const uint64_t stride = (uint64_t(width) * h.bitCount + 31) / 32 * 4;
    if (!runLength && stride * uint64_t(height) > in.remaining()) {
        error += "the bitmap's pixels end after " + std::to_string(in.remaining() / stride) + " of " +
                 std::to_string(height) + " rows";
        return false;
    }
    image.width = width;
    image.height = height;
    const bool alpha = h.hasAlphaMask && h.masks[3] != 0 && h.compression != kRgb;
    image.fileChannels = alpha ? 4 : 3;
    // Pixels an RLE stream never sets show palette entry 0 (black for RLE24), as common decoders fill them.
    const uint32_t background = h.bitCount == 24 ? 0xff000000u : palette[0];
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = uint8_t(background >> 16);
        image.rgba[i + 1] = uint8_t(background >> 8);
        image.rgba[i + 2] = uint8_t(background);
        image.rgba[i + 3] = 255;
    }
    PixelSink out(image, h.height < 0);
    if (h.compression == kRle4 || h.compression == kRle8 || h.compression == kJpegOrRle24) {
        decodeRle(in, h, palette, out);
        return true;
    }
    if (!decodeRows(in, h, palette, out, width, height, error)) {
        image = Image{};
        return false;
    }
    // Tools wrote alpha masks over pixels whose alpha bits they never set: a picture whose alpha is 0
    // everywhere is meant to be seen, and is opaque.
    if (alpha) {
        bool anyAlpha = false;
        for (size_t i = 3; i < image.rgba.size() && !anyAlpha; i += 4) anyAlpha = image.rgba[i] != 0;
        if (!anyAlpha) {
            for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
            image.fileChannels = 3;
        }
    }
    return true;
}

}  // namespace dx
