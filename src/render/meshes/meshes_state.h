#pragma once
// The meshes area's part of the rendering state: what the mesh functions keep between calls.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dx/math.h"
#include "render/meshes/mesh_handle.h"

namespace render {

struct MeshesState {
    // Material (subset) counts of meshes loaded from files, by mesh; `serial` tells a mesh from a later
    // one made at the same address.
    struct MaterialCount {
        uint64_t serial = 0;
        int32_t count = 0;
    };
    std::map<const dx::Mesh*, MaterialCount> materialCounts;

    // The mesh whose vertices the vertex accessors read and write, between lockVertex and releaseVertex.
    // Holding the handle keeps the vertices alive while they are locked.
    MeshHandle lockedMesh;
    uint8_t* lockedVertices = nullptr;

    // The first positions radialDeform saw; never refilled.
    std::vector<dx::Vector3> referencePositions;

    // createMesh_GetFontLetter's meshes by letter, and the font files createTextLoadFont added.
    std::map<std::string, MeshHandle> letterMeshes;
    std::set<std::string> fontFiles;
};

}  // namespace render
