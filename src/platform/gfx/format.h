#pragma once
// How each Direct3D surface format is stored in OpenGL. Direct3D's A8R8G8B8 lies in memory as B, G, R, A
// bytes, which OpenGL reads as GL_BGRA; the channel order is kept so locked texture memory matches what
// Direct3D code expects. Channels a format lacks read as Direct3D 9 reads them (1 for missing colour and
// alpha, luminance copied into red, green and blue), through texture swizzles.

#include <epoxy/gl.h>

#include <array>

#include "platform/gfx/d3d_types.h"

namespace gfx {

struct GlFormat {
    GLenum internalFormat = 0;  // 0: the format is not supported
    GLenum format = 0;
    GLenum type = 0;
    uint32_t bytesPerPixel = 0;  // compressed formats: bytes per 4x4 block
    bool depth = false;
    bool stencil = false;
    bool compressed = false;
    // What sampling returns in r, g, b, a (GL_RED .. GL_ALPHA, GL_ZERO, GL_ONE).
    std::array<GLint, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

GlFormat glFormat(D3DFORMAT format);

// The memory of one level as Direct3D code sees it when it locks the level: bytes from one row (one row
// of 4x4 blocks for compressed formats) to the next, and the count of such rows. Rows are padded to four
// bytes, so a caller that ignores the pitch gets it wrong for odd sizes of one-byte formats, as on
// Direct3D's drivers.
uint32_t levelPitch(const GlFormat& format, uint32_t width);
uint32_t levelRows(const GlFormat& format, uint32_t height);
inline size_t levelBytes(const GlFormat& format, uint32_t width, uint32_t height) {
    return size_t(levelPitch(format, width)) * levelRows(format, height);
}

bool isCompressedFormat(D3DFORMAT format);

}  // namespace gfx
