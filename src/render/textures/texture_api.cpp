#include "render/textures/texture_api.h"

#include "script/resource_handle.h"

namespace render {

void registerTextureApi(script::Registrar& r) {
    script::registerHandleType(r, "texture");
}

}  // namespace render
