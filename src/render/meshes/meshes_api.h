#pragma once
// The meshes step of the script API: `mesh`, `vertexBuffer`, then (as they land) the billboard, line,
// trail and CSG functions registered with them.

#include "script/registrar.h"

namespace render {

void registerMeshesApi(script::Registrar& r);

// The pieces, in registration order.
void registerMeshFunctions(script::Registrar& r);
void registerVertexBufferFunctions(script::Registrar& r);

}  // namespace render
