#pragma once
// How each Direct3D surface format is stored in OpenGL. Direct3D's A8R8G8B8 lies in memory as B, G, R, A
// bytes, which OpenGL reads as GL_BGRA; the channel order is kept so locked texture memory matches what
// Direct3D code expects.

#include <epoxy/gl.h>

#include "platform/gfx/d3d_types.h"

namespace gfx {

struct GlFormat {
    GLenum internalFormat = 0;  // 0: the format is not supported
    GLenum format = 0;
    GLenum type = 0;
    uint32_t bytesPerPixel = 0;
    bool depth = false;
    bool stencil = false;
};

GlFormat glFormat(D3DFORMAT format);

}  // namespace gfx
