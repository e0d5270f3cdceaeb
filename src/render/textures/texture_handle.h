#pragma once
// The handles every holder of a device texture or surface uses: the loader screen, scripts' `texture`,
// `surface`, `cubeTexture` and `volumeTexture` values, the data store's cache, the shared registries and
// pools. The last release of an owning handle releases the device object.

#include "data/smart_pointer.h"
#include "platform/gfx/cube_texture.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/volume_texture.h"

namespace render {

using TextureHandle =
    data::ZorSmartPointer<gfx::Texture, data::DXReleaseDestruct<gfx::Texture>, data::TextureNameFunctor>;
using CubeTextureHandle = data::ZorSmartPointer<gfx::CubeTexture, data::DXReleaseDestruct<gfx::CubeTexture>,
                                                data::CubeTextureNameFunctor>;
using VolumeTextureHandle =
    data::ZorSmartPointer<gfx::VolumeTexture, data::DXReleaseDestruct<gfx::VolumeTexture>,
                          data::VolumeTextureNameFunctor>;
using SurfaceHandle =
    data::ZorSmartPointer<gfx::Surface, data::DXReleaseDestruct<gfx::Surface>, data::SurfaceNameFunctor>;

}  // namespace render
