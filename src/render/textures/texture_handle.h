#pragma once
// The handle every holder of a device texture uses: the loader screen, scripts' `texture` values, the
// data store's cache. The last release of an owning handle releases the texture.

#include "data/smart_pointer.h"
#include "platform/gfx/texture.h"

namespace render {

using TextureHandle =
    data::ZorSmartPointer<gfx::Texture, data::DXReleaseDestruct<gfx::Texture>, data::TextureNameFunctor>;

}  // namespace render
