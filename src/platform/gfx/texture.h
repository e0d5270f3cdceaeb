#pragma once
// A two-dimensional texture with its mip chain (see base_texture.h for what all textures share). Row 0 of
// level 0 is the top of the picture (texture coordinate v = 0), as in Direct3D.

#include <cstdint>

#include "platform/gfx/base_texture.h"

namespace gfx {

class Surface;

class Texture : public BaseTexture {
public:
    // `levels` 0 means the full chain down to 1 x 1. Null when the format or size is not supported.
    // `initial` (may be null): the first `initialLevels` levels' bytes in the locked layout.
    static Texture* create(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool, const void* const* initial = nullptr, uint32_t initialLevels = 0);
    // The same with each level's bytes given by `source` right before the level's upload.
    static Texture* createFromLevels(uint32_t width, uint32_t height, uint32_t levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, const LevelSource& source);

    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
    // A new surface over one level; the caller releases it.
    HRESULT GetSurfaceLevel(uint32_t level, Surface** surface);
    // `rect` null locks the whole level.
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(uint32_t level);

    // Replaces level 0 with `rgba` (8-bit RGBA rows from the top row down, level 0's size; the texture
    // must be A8R8G8B8 or X8R8G8B8) and rebuilds the lower levels from it.
    void uploadRgba(const uint8_t* rgba);

private:
    Texture() = default;
};

// A lock rectangle as a box of one slice; false when the rectangle is empty or inverted.
bool rectToBox(const RECT& rect, D3DBOX& box);

}  // namespace gfx
