/*
 * Exposes the Direct3D cube texture calls on top of BaseTexture. create allocates six square faces
 * that share one mip chain. The level, surface and lock calls check their arguments and forward to
 * the base class's per-level machinery, with a rectangle lock turned into a box.
 */
#include "platform/gfx/cube_texture.h"

#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"

namespace gfx {

CubeTexture* CubeTexture::create(uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 const void* const* initial, uint32_t initialLevels) {
    auto* texture = new CubeTexture;
    if (!texture->allocate(D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, usage, format, pool, initial,
                           initialLevels)) {
        // Failure releases the only reference, so the caller gets null and no object.
        texture->Release();
        return nullptr;
    }
    return texture;
}

HRESULT CubeTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const {
    // Only the level is checked here; face 0 always exists.
    if (!desc || !validLevel(0, level)) return D3DERR_INVALIDCALL;
    *desc = levelDesc(level);
    return D3D_OK;
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, Surface** surface) {
    if (!surface || !validLevel(face, level)) return D3DERR_INVALIDCALL;
    *surface = Surface::forTextureLevel(this, face, level, levelDesc(level));
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                              DWORD flags) {
    if (!locked) return D3DERR_INVALIDCALL;
    D3DBOX box;
    // A rectangle rectToBox refuses fails the lock before any level is read.
    if (rect && !rectToBox(*rect, box)) return D3DERR_INVALIDCALL;
    D3DLOCKED_BOX lockedBox{};
    const HRESULT result = lockLevel(face, level, rect ? &box : nullptr, flags, &lockedBox);
    // The pitch and pointer are copied whatever lockLevel returned.
    locked->Pitch = lockedBox.RowPitch;
    locked->pBits = lockedBox.pBits;
    return result;
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, uint32_t level) {
    return unlockLevel(face, level);
}

}  // namespace gfx
