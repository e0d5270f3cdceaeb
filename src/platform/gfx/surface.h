#pragma once
// A two-dimensional picture the device can draw into or read: the back buffer, a depth buffer, or one mip
// level of a texture. The surface names the OpenGL object behind it so the device can attach it to a
// framebuffer.

#include <epoxy/gl.h>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace gfx {

class Texture;

class Surface : public Resource {
public:
    // A surface over a renderbuffer the surface owns (back buffer, depth buffer, plain render target).
    static Surface* createRenderbuffer(const D3DSURFACE_DESC& desc);
    // One level of `texture`; holds a reference to the texture.
    static Surface* forTextureLevel(Texture* texture, uint32_t level, const D3DSURFACE_DESC& desc);

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    const D3DSURFACE_DESC& desc() const { return desc_; }

    GLuint renderbuffer() const { return renderbuffer_; }
    Texture* texture() const { return texture_; }
    uint32_t level() const { return level_; }

    // Attaches this surface to the bound draw framebuffer at `attachment`.
    void attach(GLenum attachment) const;

private:
    ~Surface() override;

    D3DSURFACE_DESC desc_{};
    GLuint renderbuffer_ = 0;
    Texture* texture_ = nullptr;
    uint32_t level_ = 0;
};

}  // namespace gfx
