#pragma once
// A two-dimensional texture with its mip chain, stored in one OpenGL texture. Row 0 of level 0 is the
// top of the picture (texture coordinate v = 0), as in Direct3D; the device renders with the same row
// order, so textures and render targets agree.

#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace gfx {

class Surface;

class Texture : public Resource {
public:
    // `levels` 0 means the full chain down to 1 x 1. Null when the format is not supported.
    static Texture* create(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                           D3DPOOL pool);

    uint32_t GetLevelCount() const { return uint32_t(levels_.size()); }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const;
    HRESULT GetSurfaceLevel(uint32_t level, Surface** surface);

    GLuint glName() const { return name_; }
    const D3DSURFACE_DESC& levelDesc(uint32_t level) const { return levels_[level]; }

    // Replaces level 0 with `rgba` (8-bit RGBA rows from the top row down, level 0's size) and rebuilds
    // the lower levels from it.
    void uploadRgba(const uint8_t* rgba);

private:
    Texture() = default;
    ~Texture() override;

    GLuint name_ = 0;
    std::vector<D3DSURFACE_DESC> levels_;
};

// The number of levels of a full mip chain for a width x height picture.
uint32_t fullMipCount(uint32_t width, uint32_t height);

}  // namespace gfx
