#pragma once
// A volume (3D) texture: depth slices of width x height texels, each level halving all three sizes.
// Slice 0 is w = 0; row 0 of each slice is its top.

#include <cstdint>

#include "platform/gfx/base_texture.h"

namespace gfx {

struct D3DVOLUME_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    uint32_t Width;
    uint32_t Height;
    uint32_t Depth;
};

class VolumeTexture : public BaseTexture {
public:
    // `levels` 0 means the full chain. Null when the format or size is not supported (compressed volumes
    // are not).
    // `initial` (may be null): the first `initialLevels` levels in the locked layout.
    static VolumeTexture* create(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                 DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                 const void* const* initial = nullptr, uint32_t initialLevels = 0);

    HRESULT GetLevelDesc(uint32_t level, D3DVOLUME_DESC* desc) const;
    // `box` null locks the whole level.
    HRESULT LockBox(uint32_t level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT UnlockBox(uint32_t level);

private:
    VolumeTexture() = default;
};

}  // namespace gfx
