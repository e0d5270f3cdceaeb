#pragma once
// A cube texture: six square faces, each with the same mip chain, in Direct3D's face order (+x, -x, +y,
// -y, +z, -z). Each face's row 0 is its top as Direct3D lays the face out in memory; OpenGL's cube map
// convention addresses faces the same way, so sampling along a direction picks the texel Direct3D picks.

#include <cstdint>

#include "platform/gfx/base_texture.h"

namespace gfx {

class Surface;

class CubeTexture : public BaseTexture {
public:
    // `levels` 0 means the full chain. Null when the format or size is not supported.
    // `initial` (may be null): the first `initialLevels` levels of each face, face-major, in the locked
    // layout.
    static CubeTexture* create(uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               const void* const* initial = nullptr, uint32_t initialLevels = 0);

    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
    // A new surface over one level of one face; the caller releases it.
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, Surface** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, uint32_t level);

private:
    CubeTexture() = default;
};

}  // namespace gfx
