#pragma once
// The textures step of the script API.

#include "script/registrar.h"

namespace render {

// The `texture` type, then the texture functions.
void registerTextureApi(script::Registrar& r);

}  // namespace render
