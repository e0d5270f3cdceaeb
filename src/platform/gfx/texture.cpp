/*
 * Creates two-dimensional textures and forwards their per-level desc, surface and lock calls to
 * the shared BaseTexture code, always with face 0. uploadRgba converts an RGBA picture into the
 * texture's byte order before writing level 0.
 */
#include "platform/gfx/texture.h"

#include <vector>

#include "platform/gfx/surface.h"

namespace gfx {

// Only a rectangle with non-negative corners and a positive width and height passes. For example,
// {0, 0, 4, 4} becomes a 4 x 4 box over slice 0 to 1, while a zero-width rectangle is rejected.
bool rectToBox(const RECT& rect, D3DBOX& box) {
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top) return false;
    box = {uint32_t(rect.left), uint32_t(rect.top), uint32_t(rect.right), uint32_t(rect.bottom), 0, 1};
    return true;
}

Texture* Texture::create(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, const void* const* initial, uint32_t initialLevels) {
    auto* texture = new Texture;
    if (!texture->allocate(D3DRTYPE_TEXTURE, width, height, 1, levels, usage, format, pool, initial,
                           initialLevels)) {
        // The half-built texture is let go through its reference, not deleted, and the caller gets
        // null.
        texture->Release();
        return nullptr;
    }
    return texture;
}

Texture* Texture::createFromLevels(uint32_t width, uint32_t height, uint32_t levels, DWORD usage,
                                   D3DFORMAT format, D3DPOOL pool, const LevelSource& source) {
    auto* texture = new Texture;
    if (!texture->allocateFrom(D3DRTYPE_TEXTURE, width, height, 1, levels, usage, format, pool, source)) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

HRESULT Texture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const {
    if (!desc || !validLevel(0, level)) return D3DERR_INVALIDCALL;
    *desc = levelDesc(level);
    return D3D_OK;
}

HRESULT Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
    if (!surface || !validLevel(0, level)) return D3DERR_INVALIDCALL;
    *surface = Surface::forTextureLevel(this, 0, level, levelDesc(level));
    return D3D_OK;
}

HRESULT Texture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect && !rectToBox(*rect, box)) return D3DERR_INVALIDCALL;
    D3DLOCKED_BOX lockedBox{};
    const HRESULT result = lockLevel(0, level, rect ? &box : nullptr, flags, &lockedBox);
    locked->Pitch = lockedBox.RowPitch;
    locked->pBits = lockedBox.pBits;
    return result;
}

HRESULT Texture::UnlockRect(uint32_t level) {
    return unlockLevel(0, level);
}

void Texture::uploadRgba(const uint8_t* rgba) {
    const uint32_t width = levelWidth(0), height = levelHeight(0);
    std::vector<uint8_t> bgra(levelSize(0));
    const uint32_t pitch = levelPitch(gl(), width);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Input rows are packed at width * 4 bytes, while output rows sit at the level's
            // pitch.
            const uint8_t* in = rgba + (size_t(y) * width + x) * 4;
            uint8_t* out = &bgra[size_t(y) * pitch + size_t(x) * 4];
            // Bytes 0 and 2 swap because A8R8G8B8 lies in memory as blue, green, red, alpha on a
            // little-endian machine, so RGBA input becomes BGRA.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    writeLevel(0, 0, bgra.data());
    GenerateMipSubLevels();
}

}  // namespace gfx
