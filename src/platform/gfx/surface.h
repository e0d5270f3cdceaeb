#pragma once
// A two-dimensional picture the device can draw into or read: the back buffer, a depth buffer, a plain
// render target, or one level (of one face) of a texture. The surface names the OpenGL object behind it so
// the device can attach it to a framebuffer. Row 0 is the top, as everywhere in the device.

#include <epoxy/gl.h>

#include <vector>

#include "platform/gfx/base_texture.h"
#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace gfx {

class Surface : public Resource {
public:
    // A surface over a renderbuffer the surface owns (back buffer, depth buffer, plain render target),
    // multisampled when the description says so. `lockable` render targets may be locked for reading.
    static Surface* createRenderbuffer(const D3DSURFACE_DESC& desc, bool lockable = false);
    // One level of one face (0 unless a cube) of `texture`; holds a reference to the texture.
    static Surface* forTextureLevel(BaseTexture* texture, uint32_t face, uint32_t level,
                                    const D3DSURFACE_DESC& desc);

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    const D3DSURFACE_DESC& desc() const { return desc_; }
    // Texture levels lock like their texture. A lockable render target locks for reading only
    // (D3DLOCK_READONLY): writing into a renderbuffer through memory is not offered.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    GLuint renderbuffer() const { return renderbuffer_; }
    BaseTexture* texture() const { return texture_; }
    uint32_t face() const { return face_; }
    uint32_t level() const { return level_; }
    // OpenGL's sample count (0: not multisampled).
    GLsizei samples() const { return samples_; }

    // Attaches this surface to the bound draw (or read) framebuffer at `attachment`.
    void attach(GLenum framebuffer, GLenum attachment) const;
    void attach(GLenum attachment) const { attach(GL_DRAW_FRAMEBUFFER, attachment); }
    // The surface was drawn into: a texture level tells its texture.
    void written() const {
        if (texture_) texture_->levelWritten(level_);
    }

private:
    ~Surface() override;

    D3DSURFACE_DESC desc_{};
    GLuint renderbuffer_ = 0;
    GLsizei samples_ = 0;
    bool lockable_ = false;
    BaseTexture* texture_ = nullptr;
    uint32_t face_ = 0;
    uint32_t level_ = 0;
    std::vector<uint8_t> lockCopy_;
    bool locked_ = false;
};

// OpenGL's sample count for a Direct3D multisample type and quality (0: none), within what the driver
// offers.
GLsizei glSampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality);

}  // namespace gfx
