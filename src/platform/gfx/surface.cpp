#include "platform/gfx/surface.h"

#include "platform/gfx/format.h"
#include "platform/gfx/texture.h"

namespace gfx {

Surface* Surface::createRenderbuffer(const D3DSURFACE_DESC& desc) {
    const GlFormat format = glFormat(desc.Format);
    if (!format.internalFormat || desc.Width == 0 || desc.Height == 0) return nullptr;
    auto* surface = new Surface;
    surface->desc_ = desc;
    surface->desc_.Type = D3DRTYPE_SURFACE;
    glGenRenderbuffers(1, &surface->renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, format.internalFormat, GLsizei(desc.Width), GLsizei(desc.Height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return surface;
}

Surface* Surface::forTextureLevel(Texture* texture, uint32_t level, const D3DSURFACE_DESC& desc) {
    auto* surface = new Surface;
    surface->desc_ = desc;
    surface->texture_ = texture;
    surface->level_ = level;
    texture->AddRef();
    return surface;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

void Surface::attach(GLenum attachment) const {
    if (texture_)
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture_->glName(), GLint(level_));
    else
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer_);
}

Surface::~Surface() {
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    if (texture_) texture_->Release();
}

}  // namespace gfx
