/*
 * Creates surfaces over either an owned renderbuffer or one level of a texture, and gives both
 * kinds one interface. attach puts whichever object backs the surface into a framebuffer. LockRect
 * and UnlockRect either defer to the texture or read a renderbuffer back into a CPU copy.
 * glSampleCount turns a Direct3D multisample request into a driver-bounded OpenGL count.
 */
#include "platform/gfx/surface.h"

#include <algorithm>

#include "platform/gfx/format.h"
#include "platform/gfx/texture.h"

namespace gfx {

// The numbered types equal their sample count, so D3DMULTISAMPLE_4_SAMPLES asks for 4. NONMASKABLE
// asks for 2 at quality 0 and 5 at quality 3, with quality capped at 15 so the request never
// exceeds 17. The result is then clamped to GL_MAX_SAMPLES.
GLsizei glSampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality) {
    if (type == D3DMULTISAMPLE_NONE) return 0;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // NONMASKABLE leaves the count to the driver's quality levels: take one more sample per level.
    const GLint wanted =
        type == D3DMULTISAMPLE_NONMASKABLE ? GLint(std::min<DWORD>(quality, 15)) + 2 : GLint(type);
    return GLsizei(std::clamp(wanted, 0, most));
}

Surface* Surface::createRenderbuffer(const D3DSURFACE_DESC& desc, bool lockable) {
    const GlFormat format = glFormat(desc.Format);
    // Returns null before any OpenGL object exists if the format is unknown or compressed, a side
    // is zero, or a side exceeds the driver's renderbuffer limit.
    if (!format.internalFormat || format.compressed || desc.Width == 0 || desc.Height == 0) return nullptr;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (desc.Width > uint32_t(maxSize) || desc.Height > uint32_t(maxSize)) return nullptr;
    auto* surface = new Surface;
    surface->desc_ = desc;
    surface->desc_.Type = D3DRTYPE_SURFACE;
    surface->samples_ = glSampleCount(desc.MultiSampleType, desc.MultiSampleQuality);
    // A multisampled renderbuffer cannot be read with glReadPixels, so it is never lockable,
    // whatever was asked.
    surface->lockable_ = lockable && surface->samples_ == 0;
    glGenRenderbuffers(1, &surface->renderbuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer_);
    if (surface->samples_)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->samples_, format.internalFormat,
                                         GLsizei(desc.Width), GLsizei(desc.Height));
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format.internalFormat, GLsizei(desc.Width),
                              GLsizei(desc.Height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return surface;
}

Surface* Surface::forTextureLevel(BaseTexture* texture, uint32_t face, uint32_t level,
                                  const D3DSURFACE_DESC& desc) {
    auto* surface = new Surface;
    surface->desc_ = desc;
    surface->texture_ = texture;
    surface->face_ = face;
    surface->level_ = level;
    // The reference is taken here and given back in the destructor, so the texture outlives every
    // surface over its levels.
    texture->AddRef();
    return surface;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

void Surface::attach(GLenum framebuffer, GLenum attachment) const {
    if (!texture_) {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, renderbuffer_);
    } else if (texture_->glTarget() == GL_TEXTURE_CUBE_MAP) {
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face_,
                               texture_->glName(), GLint(level_));
    } else {
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, texture_->glName(), GLint(level_));
    }
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect && !rectToBox(*rect, box)) return D3DERR_INVALIDCALL;
    if (texture_) {
        D3DLOCKED_BOX lockedBox{};
        const HRESULT result = texture_->lockLevel(face_, level_, rect ? &box : nullptr, flags, &lockedBox);
        // The fields are copied whatever the result; lockedBox starts zeroed, so they are 0 and
        // null unless lockLevel filled them.
        locked->Pitch = lockedBox.RowPitch;
        locked->pBits = lockedBox.pBits;
        return result;
    }
    const GlFormat format = glFormat(desc_.Format);
    // A renderbuffer lock must be lockable, not already locked, flagged read-only and on a
    // non-depth format.
    if (!lockable_ || locked_ || !(flags & D3DLOCK_READONLY) || format.depth) return D3DERR_INVALIDCALL;
    if (rect && (box.Right > desc_.Width || box.Bottom > desc_.Height)) return D3DERR_INVALIDCALL;
    // Read through a framebuffer of its own; the previous read binding is put back for the device.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Each lock reads the whole surface, whatever the rectangle; the rectangle only moves the
    // returned pointer.
    const uint32_t pitch = levelPitch(format, desc_.Width);
    lockCopy_.resize(size_t(pitch) * desc_.Height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Row length 0 makes each packed row as wide as the read, padded to the 4-byte alignment set
    // above.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, GLsizei(desc_.Width), GLsizei(desc_.Height), format.format, format.type,
                 lockCopy_.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &framebuffer);
    locked_ = true;
    locked->Pitch = int32_t(pitch);
    locked->pBits =
        lockCopy_.data() + (rect ? size_t(box.Top) * pitch + size_t(box.Left) * format.bytesPerPixel : 0);
    return D3D_OK;
}

HRESULT Surface::UnlockRect() {
    if (texture_) return texture_->unlockLevel(face_, level_);
    if (!locked_) return D3DERR_INVALIDCALL;
    // Nothing is written back, since the copy exists only for reading.
    locked_ = false;
    return D3D_OK;
}

Surface::~Surface() {
    if (renderbuffer_) glDeleteRenderbuffers(1, &renderbuffer_);
    if (texture_) texture_->Release();
}

}  // namespace gfx
