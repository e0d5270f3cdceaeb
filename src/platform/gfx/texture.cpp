#include "platform/gfx/texture.h"

#include <algorithm>

#include "platform/gfx/format.h"
#include "platform/gfx/surface.h"

namespace gfx {

uint32_t fullMipCount(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

Texture* Texture::create(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool) {
    const GlFormat gl = glFormat(format);
    if (!gl.internalFormat || width == 0 || height == 0) return nullptr;
    const uint32_t full = fullMipCount(width, height);
    if (levels == 0 || levels > full) levels = full;

    for (int stale = 0; stale < 16 && glGetError() != GL_NO_ERROR; ++stale) {
    }
    auto* texture = new Texture;
    glGenTextures(1, &texture->name_);
    // The binding is put back afterwards, so the device's shadow of the texture units stays true.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture->name_);
    for (uint32_t level = 0; level < levels; ++level) {
        const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        glTexImage2D(GL_TEXTURE_2D, GLint(level), GLint(gl.internalFormat), GLsizei(w), GLsizei(h), 0,
                     gl.format, gl.type, nullptr);
        D3DSURFACE_DESC desc{};
        desc.Format = format;
        desc.Type = D3DRTYPE_SURFACE;
        desc.Usage = usage;
        desc.Pool = pool;
        desc.Width = w;
        desc.Height = h;
        texture->levels_.push_back(desc);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // A size the driver cannot hold fails here rather than at the first draw.
    if (glGetError() != GL_NO_ERROR) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

HRESULT Texture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
    *desc = levels_[level];
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface || level >= levels_.size()) return D3DERR_INVALIDCALL;
    *surface = Surface::forTextureLevel(this, level, levels_[level]);
    return D3D_OK;
}

void Texture::uploadRgba(const uint8_t* rgba) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(levels_[0].Width), GLsizei(levels_[0].Height), GL_RGBA,
                    GL_UNSIGNED_BYTE, rgba);
    if (levels_.size() > 1) glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

Texture::~Texture() {
    if (name_) glDeleteTextures(1, &name_);
}

}  // namespace gfx
