/*
 * Presents a BaseTexture as a volume texture. create allocates through allocate with
 * D3DRTYPE_VOLUMETEXTURE, and the level calls forward to the base-class helpers, always with 0 as
 * the first argument.
 */
#include "platform/gfx/volume_texture.h"

namespace gfx {

VolumeTexture* VolumeTexture::create(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, const void* const* initial,
                                     uint32_t initialLevels) {
    auto* texture = new VolumeTexture;
    if (!texture->allocate(D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, usage, format, pool, initial,
                           initialLevels)) {
        // A failed allocate releases the reference rather than deleting the object.
        texture->Release();
        return nullptr;
    }
    return texture;
}

HRESULT VolumeTexture::GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) const {
    // A null desc and an invalid level both return D3DERR_INVALIDCALL before anything is written.
    if (!desc || !validLevel(0, level)) return D3DERR_INVALIDCALL;
    *desc = {format(),          D3DRTYPE_VOLUME,    usage(),          pool(),
             levelWidth(level), levelHeight(level), levelDepth(level)};
    return D3D_OK;
}

HRESULT VolumeTexture::LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
    return lockLevel(0, level, box, flags, locked);
}

HRESULT VolumeTexture::UnlockBox(uint32_t level) {
    return unlockLevel(0, level);
}

}  // namespace gfx
