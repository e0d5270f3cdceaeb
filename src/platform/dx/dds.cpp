/*
 * Reads and writes DirectDraw Surface files through a checked ByteReader. readDds reads the fixed
 * header and pixel format, then takes the format either from the DX10 extension (a DXGI number,
 * via dxgiFormat) or from the legacy FourCC and bit masks (legacyFormat). It checks the shape and
 * size limits, then reads every face's mip levels in face-major order, sizing each with
 * fileLevelBytes and turning it into locked-layout bytes with storeLevel. writeDds goes the other
 * way: it names the format from the same tables the reader matches against and writes each level's
 * rows without their pitch padding, so readDds can read what it writes.
 */
#include "platform/dx/dds.h"

#include <algorithm>
#include <cstring>

#include "platform/dx/byte_reader.h"
#include "platform/gfx/format.h"

namespace dx {
namespace {

constexpr uint32_t kMagic = 0x20534444;  // "DDS "
// Sizes the header and the pixel format declare for themselves; readDds and readPixelFormat reject
// other values, and writeDds writes exactly these.
constexpr uint32_t kHeaderSize = 124, kPixelFormatSize = 32;

// Header flags, pixel format flags and caps.
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPixelFormat = 0x1000,
                   kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000, kFlagDepth = 0x800000;
constexpr uint32_t kAlphaPixels = 0x1, kAlphaOnly = 0x2, kFourCC = 0x4, kRgb = 0x40, kLuminance = 0x20000;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
// kCaps2AllFaces is every face bit at once: a legacy cube map must set all of them, and writeDds
// sets all of them.
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2AllFaces = 0xfc00, kCaps2Volume = 0x200000;
// In the DX10 header's misc word this bit alone makes a cube map, whatever caps2 says.
constexpr uint32_t kDx10MiscCube = 0x4;
// Largest accepted edge and volume depth; they bound the level sizes readDds computes before it
// reads any pixels.
constexpr uint32_t kMaxEdge = 16384, kMaxDepth = 2048;

// The pixel format block as read; the masks are red, green, blue and alpha in that order and are
// matched against MaskFormat rows.
struct PixelFormat {
    uint32_t flags = 0, fourCC = 0, bits = 0, masks[4] = {};
};

// One row of kMaskFormats; flags holds exactly one kind bit (kRgb, kLuminance or kAlphaOnly), plus
// kAlphaPixels where the format has alpha.
struct MaskFormat {
    D3DFORMAT format;
    uint32_t flags, bits, r, g, b, a;
};

// Formats named by their bit masks. kRgb | kAlphaPixels rows come before kRgb ones, so a reader matches
// the alpha variant only when the file says it has alpha.
constexpr MaskFormat kMaskFormats[] = {
    {D3DFMT_A8R8G8B8, kRgb | kAlphaPixels, 32, 0xff0000, 0xff00, 0xff, 0xff000000},
    {D3DFMT_X8R8G8B8, kRgb, 32, 0xff0000, 0xff00, 0xff, 0},
    {D3DFMT_A8B8G8R8, kRgb | kAlphaPixels, 32, 0xff, 0xff00, 0xff0000, 0xff000000},
    {D3DFMT_X8B8G8R8, kRgb, 32, 0xff, 0xff00, 0xff0000, 0},
    {D3DFMT_A2B10G10R10, kRgb | kAlphaPixels, 32, 0x3ff, 0xffc00, 0x3ff00000, 0xc0000000},
    {D3DFMT_A2R10G10B10, kRgb | kAlphaPixels, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000},
    {D3DFMT_G16R16, kRgb, 32, 0xffff, 0xffff0000, 0, 0},
    {D3DFMT_R8G8B8, kRgb, 24, 0xff0000, 0xff00, 0xff, 0},
    {D3DFMT_R5G6B5, kRgb, 16, 0xf800, 0x7e0, 0x1f, 0},
    {D3DFMT_A1R5G5B5, kRgb | kAlphaPixels, 16, 0x7c00, 0x3e0, 0x1f, 0x8000},
    {D3DFMT_X1R5G5B5, kRgb, 16, 0x7c00, 0x3e0, 0x1f, 0},
    {D3DFMT_A4R4G4B4, kRgb | kAlphaPixels, 16, 0xf00, 0xf0, 0xf, 0xf000},
    {D3DFMT_X4R4G4B4, kRgb, 16, 0xf00, 0xf0, 0xf, 0},
    {D3DFMT_A8L8, kLuminance | kAlphaPixels, 16, 0xff, 0, 0, 0xff00},
    {D3DFMT_L16, kLuminance, 16, 0xffff, 0, 0, 0},
    {D3DFMT_L8, kLuminance, 8, 0xff, 0, 0, 0},
    {D3DFMT_A8, kAlphaOnly, 8, 0, 0, 0, 0xff},
};

// Direct3D formats stored under their own number as the FourCC (how the utility library writes them).
constexpr D3DFORMAT kNumberedFormats[] = {D3DFMT_A16B16G16R16,  D3DFMT_R16F, D3DFMT_G16R16F,
                                          D3DFMT_A16B16G16R16F, D3DFMT_R32F, D3DFMT_G32R32F,
                                          D3DFMT_A32B32G32R32F};
// Block-compressed formats, whose FourCC is their D3DFORMAT value; legacyFormat tries these before
// kNumberedFormats.
constexpr D3DFORMAT kFourCCFormats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};

// The D3D format readDds stores for a DXGI number from the DX10 header. Several numbers share one
// D3D format, and any number not listed gives D3DFMT_UNKNOWN, which readDds reports together with
// the number.
D3DFORMAT dxgiFormat(uint32_t dxgi) {
    switch (dxgi) {
        case 2:
            return D3DFMT_A32B32G32R32F;
        case 10:
            return D3DFMT_A16B16G16R16F;
        case 11:
            return D3DFMT_A16B16G16R16;
        case 16:
            return D3DFMT_G32R32F;
        case 24:
            return D3DFMT_A2B10G10R10;
        case 28:
        case 29:
            return D3DFMT_A8B8G8R8;
        case 34:
            return D3DFMT_G16R16F;
        case 35:
            return D3DFMT_G16R16;
        case 41:
            return D3DFMT_R32F;
        case 54:
            return D3DFMT_R16F;
        case 65:
            return D3DFMT_A8;
        case 71:
        case 72:
            return D3DFMT_DXT1;
        case 74:
        case 75:
            return D3DFMT_DXT3;
        case 77:
        case 78:
            return D3DFMT_DXT5;
        case 85:
            return D3DFMT_R5G6B5;
        case 86:
            return D3DFMT_A1R5G5B5;
        case 87:
        case 91:
            return D3DFMT_A8R8G8B8;
        case 88:
        case 93:
            return D3DFMT_X8R8G8B8;
        default:
            return D3DFMT_UNKNOWN;
    }
}

// Names the format of a legacy header. With kFourCC set, only the code matters and the masks are
// ignored; otherwise the first kMaskFormats row is taken whose kind bit is set in the file's
// flags, whose bit count matches and whose masks agree.
D3DFORMAT legacyFormat(const PixelFormat& pf) {
    if (pf.flags & kFourCC) {
        for (D3DFORMAT f : kFourCCFormats)
            if (pf.fourCC == uint32_t(f)) return f;
        for (D3DFORMAT f : kNumberedFormats)
            if (pf.fourCC == uint32_t(f)) return f;
        return D3DFMT_UNKNOWN;
    }
    for (const MaskFormat& m : kMaskFormats) {
        const uint32_t kind = m.flags & (kRgb | kLuminance | kAlphaOnly);
        if (!(pf.flags & kind) || pf.bits != m.bits) continue;
        // The file counts as having alpha only when it sets an alpha flag and also gives a nonzero
        // alpha mask. Example: kRgb | kAlphaPixels, 32 bits and masks 0xff0000, 0xff00, 0xff, 0 is
        // not alpha, so the A8R8G8B8 row is skipped by the next line and X8R8G8B8 matches.
        const bool alpha = (pf.flags & (kAlphaPixels | kAlphaOnly)) != 0 && pf.masks[3] != 0;
        if ((m.a != 0) != alpha) continue;
        // An alpha-only format is told apart by its alpha mask alone; the others need the colour
        // masks equal, and the alpha mask as well when alpha is present.
        if (kind == kAlphaOnly ? pf.masks[3] == m.a
                               : pf.masks[0] == m.r && pf.masks[1] == m.g && pf.masks[2] == m.b &&
                                     (!alpha || pf.masks[3] == m.a))
            return m.format;
    }
    return D3DFMT_UNKNOWN;
}

// Four characters of a FourCC, lowest byte first, for error text; bytes outside printable ASCII
// show as '?'.
std::string fourCCText(uint32_t code) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((code >> (8 * i)) & 0xff);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

// Bytes of one level as the file stores it: rows without padding (blocks for compressed formats).
uint64_t fileLevelBytes(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth, uint32_t& rowBytes,
                        uint32_t& rows) {
    // R8G8B8 is looked up as X8R8G8B8 only to get a GlFormat; its own size of 3 bytes a pixel is
    // set on the next line.
    const gfx::GlFormat gl = gfx::glFormat(format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : format);
    const uint32_t bytesPerPixel = format == D3DFMT_R8G8B8 ? 3 : gl.bytesPerPixel;
    // A compressed format counts 4x4 blocks: width 10 and height 6 give 3 block columns and 2
    // block rows, so rowBytes is 3 times gl.bytesPerPixel. An R8G8B8 level of width 5 has rowBytes
    // 15.
    rowBytes = gl.compressed ? ((width + 3) / 4) * gl.bytesPerPixel : width * bytesPerPixel;
    rows = gl.compressed ? (height + 3) / 4 : height;
    // The product is 64-bit so a large level cannot wrap before readDds compares it with the bytes
    // left.
    return uint64_t(rowBytes) * rows * depth;
}

// One level from file rows into the locked layout, widening 24-bit pixels to 32. Rows the file stores as
// the texture lays them out are taken in one copy, or not copied at all for DdsLevels::InFile.
SurfaceBytes storeLevel(D3DFORMAT fileFormat, const uint8_t* in, uint32_t rowBytes, uint32_t rows,
                        uint32_t depth, uint32_t width, D3DFORMAT stored, DdsLevels storage) {
    // The destination pitch comes from the stored format and the level's width, the same pitch
    // writeDds reads surfaces with.
    const gfx::GlFormat gl = gfx::glFormat(stored);
    const uint32_t pitch = gfx::levelPitch(gl, width);
    // When the file's rows already have the locked pitch, the whole level is contiguous and is
    // taken in one piece; 24-bit files never qualify, since every pixel must grow.
    if (fileFormat != D3DFMT_R8G8B8 && pitch == rowBytes) {
        const size_t bytes = size_t(pitch) * rows * depth;
        // InFile returns a view into the caller's bytes, which then must outlive the image.
        if (storage == DdsLevels::InFile) return SurfaceBytes::borrowed(in, bytes);
        return std::vector<uint8_t>(in, in + bytes);
    }
    // Padding past the copied bytes of each row stays zero.
    std::vector<uint8_t> out(size_t(pitch) * rows * depth, 0);
    // A volume level's slices follow one another, so rows * depth covers every row of every slice.
    for (uint32_t row = 0; row < rows * depth; ++row) {
        const uint8_t* from = in + size_t(row) * rowBytes;
        uint8_t* to = out.data() + size_t(row) * pitch;
        if (fileFormat == D3DFMT_R8G8B8) {
            for (uint32_t x = 0; x < width; ++x) {
                // Each 3-byte pixel keeps its byte order and gains an opaque fourth byte; width 5
                // reads 15 bytes and writes 20.
                std::memcpy(to + x * 4, from + x * 3, 3);
                to[x * 4 + 3] = 0xff;
            }
        } else {
            std::memcpy(to, from, rowBytes);
        }
    }
    return out;
}

// Reads all eight words of the block even when its size is wrong, so the header fields after it
// stay in step; the caller checks this result only after checking the reader.
bool readPixelFormat(ByteReader& in, PixelFormat& pf) {
    const uint32_t size = in.u32();
    pf.flags = in.u32();
    pf.fourCC = in.u32();
    pf.bits = in.u32();
    for (uint32_t& mask : pf.masks) mask = in.u32();
    // Some writers leave the size 0; anything else but 32 is not a pixel format.
    return size == kPixelFormatSize || size == 0;
}

}  // namespace

// A quick signature test on the first four bytes; it reads nothing more, so a file it accepts may
// still fail readDds.
bool isDds(const void* bytes, size_t size) {
    uint32_t magic = 0;
    if (size < 4) return false;
    std::memcpy(&magic, bytes, 4);
    return magic == kMagic;
}

// Reads the whole header, asks the reader once whether it was long enough, then settles format,
// kind and size before touching pixel data. On failure `image` is either untouched (before the
// reset below) or reset, and `error` names the cause.
bool readDds(const void* bytes, size_t size, DdsImage& image, std::string& error, DdsLevels storage) {
    ByteReader in(bytes, size);
    if (in.u32() != kMagic) {
        error += "not a DDS file (no \"DDS \" signature)";
        return false;
    }
    const uint32_t headerSize = in.u32();
    const uint32_t flags = in.u32();
    const uint32_t height = in.u32(), width = in.u32();
    in.u32();  // pitch or linear size: derived from the format instead, as writers disagree on it
    const uint32_t depthField = in.u32(), mipField = in.u32();
    // Reserved words; writeDds fills them with zeros.
    in.skip(44);
    PixelFormat pf;
    const bool pixelFormatOk = readPixelFormat(in, pf);
    // caps is not used; the kind of texture comes from caps2 or the DX10 header.
    in.u32();  // caps
    const uint32_t caps2 = in.u32();
    in.skip(12);
    // One check covers every read above: a short file leaves the reader failed with zeros in the
    // values, and none of those values are used.
    if (!in.ok()) {
        error += "the DDS header is truncated (" + std::to_string(size) + " bytes)";
        return false;
    }
    if (headerSize != kHeaderSize || !pixelFormatOk) {
        error += "the DDS header size is " + std::to_string(headerSize) + ", not 124";
        return false;
    }

    D3DFORMAT format;
    const bool dx10 = (pf.flags & kFourCC) && pf.fourCC == 0x30315844;  // "DX10"
    bool cube = (caps2 & kCaps2CubeMap) != 0;
    // A legacy volume is marked either by the caps2 bit or by the depth flag with a depth above 1;
    // the flag with depth 1 stays 2D.
    bool volume = (caps2 & kCaps2Volume) != 0 || ((flags & kFlagDepth) && depthField > 1);
    if (dx10) {
        // The DX10 header follows the legacy one: format, dimension, misc, array size, and one
        // word that is read but not used.
        const uint32_t dxgi = in.u32(), dimension = in.u32(), misc = in.u32(), arraySize = in.u32();
        in.u32();
        if (!in.ok()) {
            error += "the DDS DX10 header is truncated";
            return false;
        }
        format = dxgiFormat(dxgi);
        if (format == D3DFMT_UNKNOWN) {
            error += "unsupported DXGI format " + std::to_string(dxgi) + " in the DDS file";
            return false;
        }
        if (arraySize > 1) {
            error += "DDS texture arrays (" + std::to_string(arraySize) + " elements) are not supported";
            return false;
        }
        // With the DX10 header, cube and volume come only from these fields, replacing what caps2
        // said.
        cube = (misc & kDx10MiscCube) != 0;
        volume = dimension == 4;
    } else {
        format = legacyFormat(pf);
        if (format == D3DFMT_UNKNOWN) {
            if (pf.flags & kFourCC)
                error += "unsupported DDS FourCC \"" + fourCCText(pf.fourCC) + "\"";
            else
                error += "unsupported DDS pixel format (" + std::to_string(pf.bits) + " bits, flags " +
                         std::to_string(pf.flags) + ")";
            return false;
        }
    }
    if (cube && volume) {
        error += "the DDS file claims to be both a cube map and a volume";
        return false;
    }
    // Only legacy cube maps are checked for all face bits; a DX10 cube map is taken as six faces.
    if (cube && !dx10 && (caps2 & kCaps2AllFaces) != kCaps2AllFaces) {
        error += "the DDS cube map lacks some of its six faces";
        return false;
    }
    // depthField counts only for volumes, and 0 is read as 1.
    const uint32_t depth = volume ? std::max(1u, depthField) : 1;
    // Cube faces must be square; zero edges, and edges or depths past kMaxEdge or kMaxDepth, are
    // refused before any level is sized.
    if (width == 0 || height == 0 || width > kMaxEdge || height > kMaxEdge || depth > kMaxDepth ||
        (cube && width != height)) {
        error += "the DDS picture is " + std::to_string(width) + "x" + std::to_string(height) +
                 (volume ? "x" + std::to_string(depth) : std::string()) +
                 (cube ? " (a cube map must be square)" : "");
        return false;
    }
    // Because of this, fileLevelBytes never sees blocks together with a depth above 1.
    if (volume && gfx::isCompressedFormat(format)) {
        error += "compressed DDS volumes are not supported";
        return false;
    }
    // full is the length of a complete mip chain down to 1 on the longest edge: 256x64 gives 256,
    // 128, ..., 1, that is 9 levels. A file asking for more is cut to full; without the mip flag,
    // or with a count of 0, there is one level.
    uint32_t full = 1;
    for (uint32_t edge = std::max({width, height, depth}); edge > 1; edge /= 2) ++full;
    const uint32_t levelCount = (flags & kFlagMipCount) && mipField > 0 ? std::min(mipField, full) : 1;

    // The format surfaces are stored in; only R8G8B8 differs from the file format.
    const D3DFORMAT stored = format == D3DFMT_R8G8B8 ? D3DFMT_X8R8G8B8 : format;
    // Reset here so nothing from a previous image remains in fields the file does not set.
    image = DdsImage{};
    image.type = cube ? D3DRTYPE_CUBETEXTURE : volume ? D3DRTYPE_VOLUMETEXTURE : D3DRTYPE_TEXTURE;
    image.format = stored;
    image.width = width;
    image.height = height;
    image.depth = depth;
    image.levels = levelCount;
    // Face-major slots, faces * levels of them, filled in the order the file lays them out: every
    // level of face 0, then every level of face 1, and so on.
    image.surfaces.resize(size_t(image.faces()) * levelCount);
    for (uint32_t face = 0; face < image.faces(); ++face)
        for (uint32_t level = 0; level < levelCount; ++level) {
            // Each level halves every edge and stops at 1: width 10 gives 10, 5, 2, 1.
            const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level),
                           d = std::max(1u, depth >> level);
            uint32_t rowBytes = 0, rows = 0;
            const uint64_t count = fileLevelBytes(format, w, h, d, rowBytes, rows);
            const size_t at = in.position();
            // The count is compared with what remains while it is still 64-bit, so a size too
            // large for size_t is refused rather than narrowed into a smaller read.
            const uint8_t* data = count <= in.remaining() ? in.bytes(size_t(count)) : nullptr;
            if (!data) {
                error += "the DDS data ends at byte " + std::to_string(size) + ", inside level " +
                         std::to_string(level) + (cube ? " of face " + std::to_string(face) : std::string()) +
                         " (which starts at byte " + std::to_string(at) + " and needs " +
                         std::to_string(count) + ")";
                // A partly read image is not left behind.
                image = DdsImage{};
                return false;
            }
            image.surfaces[face * levelCount + level] =
                storeLevel(format, data, rowBytes, rows, d, w, stored, storage);
        }
    return true;
}

// Names the format from the tables the reader uses, then writes a legacy header and every
// surface's rows. Where a format appears in several tables the later match wins; an R8G8B8 image
// is refused.
bool writeDds(const DdsImage& image, std::vector<uint8_t>& bytes, std::string& error) {
    PixelFormat pf;
    pf.flags = 0;
    for (D3DFORMAT f : kFourCCFormats)
        if (image.format == f) pf = {kFourCC, uint32_t(f), 0, {}};
    for (D3DFORMAT f : kNumberedFormats)
        if (image.format == f) pf = {kFourCC, uint32_t(f), 0, {}};
    for (const MaskFormat& m : kMaskFormats)
        if (image.format == m.format && m.format != D3DFMT_R8G8B8)
            pf = {m.flags, 0, m.bits, {m.r, m.g, m.b, m.a}};
    // flags still 0 means no table named the format.
    if (!pf.flags) {
        error += "the texture format " + std::to_string(image.format) + " cannot be written to a DDS file";
        return false;
    }
    const gfx::GlFormat gl = gfx::glFormat(image.format);
    const bool cube = image.type == D3DRTYPE_CUBETEXTURE, volume = image.type == D3DRTYPE_VOLUMETEXTURE;
    bytes.clear();
    auto put = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
    };
    uint32_t rowBytes = 0, rows = 0;
    // The top level gives the header's pitch (uncompressed) or linear size (compressed); readDds
    // ignores that field.
    const uint64_t topBytes = fileLevelBytes(image.format, image.width, image.height, 1, rowBytes, rows);
    put(kMagic);
    put(kHeaderSize);
    put(kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | (image.levels > 1 ? kFlagMipCount : 0) |
        (gl.compressed ? kFlagLinearSize : 0) | (volume ? kFlagDepth : 0));
    put(image.height);
    put(image.width);
    put(gl.compressed ? uint32_t(topBytes) : rowBytes);
    // Depth is written only for volumes; 2D textures and cube maps write 0.
    put(volume ? image.depth : 0);
    put(image.levels);
    // Eleven zero words: the 44 reserved bytes readDds skips.
    for (int i = 0; i < 11; ++i) put(0);
    put(kPixelFormatSize);
    put(pf.flags);
    put(pf.fourCC);
    put(pf.bits);
    for (uint32_t mask : pf.masks) put(mask);
    put(kCapsTexture | (image.levels > 1 ? kCapsMipMap : 0) |
        (image.levels > 1 || cube || volume ? kCapsComplex : 0));
    // A cube map writes every face bit, so the legacy reader's six-face check passes.
    put(cube ? kCaps2CubeMap | kCaps2AllFaces : volume ? kCaps2Volume : 0);
    // Three zero words: the 12 bytes readDds skips after caps2.
    for (int i = 0; i < 3; ++i) put(0);
    for (uint32_t face = 0; face < image.faces(); ++face)
        for (uint32_t level = 0; level < image.levels; ++level) {
            const uint32_t w = std::max(1u, image.width >> level), h = std::max(1u, image.height >> level),
                           d = std::max(1u, image.depth >> level);
            // Only rowBytes and rows are wanted here; the returned total is not used.
            fileLevelBytes(image.format, w, h, d, rowBytes, rows);
            const uint32_t pitch = gfx::levelPitch(gl, w);
            const SurfaceBytes& surface = image.surface(face, level);
            // Rows are read pitch apart from the surface and written rowBytes long, dropping the
            // locked layout's padding.
            for (uint32_t row = 0; row < rows * d; ++row) {
                const uint8_t* from = surface.data() + size_t(row) * pitch;
                bytes.insert(bytes.end(), from, from + rowBytes);
            }
        }
    return true;
}

}  // namespace dx
