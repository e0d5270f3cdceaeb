/*
 * Maps a Direct3D surface format to the OpenGL internal format, pixel format, pixel type and size
 * used to create and fill a texture or renderbuffer. Formats missing channels get a swizzle, so
 * sampling returns opaque alpha or replicated luminance. levelPitch and levelRows give a mip
 * level's row size in bytes and its row count, counting 4x4 blocks for compressed formats.
 */
#include "platform/gfx/format.h"

namespace gfx {

namespace {

// Swizzles of the formats that miss channels.
constexpr std::array<GLint, 4> kOpaque{GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
// Single-channel float formats: green, blue and alpha read as 1.
constexpr std::array<GLint, 4> kRedOnly{GL_RED, GL_ONE, GL_ONE, GL_ONE};
constexpr std::array<GLint, 4> kRedGreen{GL_RED, GL_GREEN, GL_ONE, GL_ONE};
// Luminance stored in red is replicated to RGB, with alpha 1.
constexpr std::array<GLint, 4> kLuminance{GL_RED, GL_RED, GL_RED, GL_ONE};
// A8L8 is stored as RG: luminance in red, alpha in green.
constexpr std::array<GLint, 4> kLuminanceAlpha{GL_RED, GL_RED, GL_RED, GL_GREEN};
// A8 is stored in red and read back as alpha, with black colour.
constexpr std::array<GLint, 4> kAlphaOnly{GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};

GlFormat swizzled(GlFormat format, const std::array<GLint, 4>& swizzle) {
    format.swizzle = swizzle;
    return format;
}

// Compressed data takes no pixel format or type, so both are 0. The size field holds bytes per 4x4
// block instead of per pixel.
GlFormat compressedFormat(GLenum internalFormat, uint32_t blockBytes) {
    GlFormat format{internalFormat, 0, 0, blockBytes};
    format.compressed = true;
    return format;
}

}  // namespace

uint32_t levelPitch(const GlFormat& format, uint32_t width) {
    // For compressed formats, blocks across times block bytes: a DXT1 level 10 pixels wide has 3
    // blocks, so 24 bytes.
    if (format.compressed) return ((width + 3) / 4) * format.bytesPerPixel;
    // Otherwise rounded up to a multiple of 4 bytes: R5G6B5 at width 3 needs 6 bytes, so the pitch
    // is 8.
    return (width * format.bytesPerPixel + 3) & ~3u;
}

uint32_t levelRows(const GlFormat& format, uint32_t height) {
    // Block rows round up, so heights 1 to 4 all give one row.
    return format.compressed ? (height + 3) / 4 : height;
}

bool isCompressedFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

GlFormat glFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
            // BGRA with the reversed 8_8_8_8 type reads a 32-bit word with alpha in the high byte
            // and blue in the low byte, which is Direct3D's ARGB layout.
            return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4};
        case D3DFMT_X8R8G8B8:
            // The X byte is uploaded but ignored: kOpaque makes alpha read as 1.
            return swizzled({GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4}, kOpaque);
        case D3DFMT_A8B8G8R8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
        case D3DFMT_X8B8G8R8:
            return swizzled({GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE, 4}, kOpaque);
        case D3DFMT_R5G6B5:
            return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
        case D3DFMT_A1R5G5B5:
            return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
        case D3DFMT_X1R5G5B5:
            // X1R5G5B5 keeps the 5-5-5-1 layout and relies on the swizzle for opaque alpha.
            return swizzled({GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}, kOpaque);
        case D3DFMT_A4R4G4B4:
            return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2};
        case D3DFMT_X4R4G4B4:
            return swizzled({GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2}, kOpaque);
        case D3DFMT_A2R10G10B10:
            return {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, 4};
        case D3DFMT_A2B10G10R10:
            return {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4};
        case D3DFMT_G16R16:
            return swizzled({GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4}, kRedGreen);
        case D3DFMT_A16B16G16R16:
            return {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8};
        case D3DFMT_L8:
            return swizzled({GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1}, kLuminance);
        case D3DFMT_L16:
            return swizzled({GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2}, kLuminance);
        case D3DFMT_A8:
            return swizzled({GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1}, kAlphaOnly);
        case D3DFMT_A8L8:
            return swizzled({GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2}, kLuminanceAlpha);
        case D3DFMT_R16F:
            return swizzled({GL_R16F, GL_RED, GL_HALF_FLOAT, 2}, kRedOnly);
        case D3DFMT_G16R16F:
            return swizzled({GL_RG16F, GL_RG, GL_HALF_FLOAT, 4}, kRedGreen);
        case D3DFMT_A16B16G16R16F:
            return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8};
        case D3DFMT_R32F:
            return swizzled({GL_R32F, GL_RED, GL_FLOAT, 4}, kRedOnly);
        case D3DFMT_G32R32F:
            return swizzled({GL_RG32F, GL_RG, GL_FLOAT, 8}, kRedGreen);
        // DXT1 keeps its one-bit alpha; DXT2 and DXT4 (premultiplied) are stored as DXT3 and DXT5.
        case D3DFMT_DXT1:
            return compressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8);
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
            return compressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16);
        case D3DFMT_DXT4:
        case D3DFMT_DXT5:
            return compressedFormat(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16);
        case D3DFMT_A32B32G32R32F:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16};
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
            // Depth formats set the two trailing flags: stencil ones set both, depth-only ones set
            // just the first. Both D16 variants share one mapping.
            return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, true, false};
        case D3DFMT_D24X8:
        case D3DFMT_D32:
            // D24X8 and D32 both become 24-bit depth.
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4, true, false};
        case D3DFMT_D24S8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D15S1:
            // D24X4S4 and D15S1 are widened to 24-bit depth with 8-bit stencil.
            return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, true, true};
        case D3DFMT_D32F_LOCKABLE:
            return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true, false};
        case D3DFMT_D24FS8:
            return {GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 8, true, true};
        default:
            // Any other format gives a default-constructed GlFormat.
            return {};
    }
}

}  // namespace gfx
