#pragma once
// Arrays scripts keep resources and matrices in: arrayTexture, arrayMesh, arrayPhysObj (of shared
// resource handles) and arrayMatrix4.

#include <vector>

#include "platform/dx/math.h"
#include "script/registrar.h"
#include "script/resource_handle.h"

namespace script {

using HandleArray = std::vector<ResourceHandle>;
using MatrixArray = std::vector<dx::Matrix>;

// Needs texture, mesh, physObject and matrix4 registered.
void registerResourceArrays(Registrar& r);

// enqueueN: a history of at most n matrices (append while shorter, else drop the oldest).
void enqueueN(MatrixArray& array, int n, const dx::Matrix& m);

}  // namespace script
