/*
 * Registers the meshes part of the script API. The two handle types come first, before any
 * function whose signature names them.
 */
#include "render/meshes/meshes_api.h"

#include "render/billboards/billboards_api.h"
#include "render/partition/partition_api.h"
#include "script/resource_handle.h"

namespace render {

void registerMeshesApi(script::Registrar& r) {
    script::registerHandleType(r, "mesh");
    script::registerHandleType(r, "vertexBuffer");
    registerMeshFunctions(r);
    registerVertexBufferFunctions(r);
    registerBillboardsApi(r);
    registerCsgApi(r);
}

}  // namespace render
