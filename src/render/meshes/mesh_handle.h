#pragma once
// The handle every holder of a mesh uses: scripts' `mesh` values, render blocks, the data store's cache.
// The last release of an owning handle releases the mesh.

#include "data/smart_pointer.h"
#include "platform/dx/mesh.h"

namespace render {

using MeshHandle = data::ZorSmartPointer<dx::Mesh, data::DXReleaseDestruct<dx::Mesh>, data::MeshNameFunctor>;

}  // namespace render
