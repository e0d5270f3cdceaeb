#pragma once
// The scripts' minimal editable triangle mesh (`csgmesh`): vertices, triangles with an orientation flag,
// one generator (a unit quad extruded upward into an open box) and an immediate draw.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "data/smart_pointer.h"
#include "platform/dx/math.h"

namespace gfx {
class Device;
}

namespace render {

struct CSGTriangle {
    uint32_t v[3];
    bool plainNormal = true;  // set: the normal is the plain cross product; clear: its negation
};

// The vertex the draw builds: position, normal, texture coordinates (FVF XYZ | NORMAL | TEX1).
struct CsgVertex {
    float x, y, z, nx, ny, nz, u, v;
};

class CSGMesh {
public:
    int32_t flatNormals = 0;  // nonzero: every normal is (0, 0, 1)
    std::vector<dx::Vector3> vertices;
    std::vector<CSGTriangle> triangles;

    // The unit square floor (y = 0, x and z from 0 to 1) with its boundary extruded by (0, 1, 0): four
    // walls, no top. Replaces what the mesh held.
    void generateQuad();
    // Copies of the vertices on edges only one triangle uses, moved by `by`, closed to their originals by
    // two triangles per such edge, wound like the face each wall leans out of.
    void extrudeBoundary(const dx::Vector3& by);
    // Three vertices per triangle; normals are the unnormalised cross products.
    std::vector<CsgVertex> drawVertices() const;
    void draw(gfx::Device& device) const;

private:
    // Edge (low index, high index) -> how many triangles use it; rebuilt by each edit.
    std::map<std::pair<uint32_t, uint32_t>, int> edgeUse_;
    std::map<uint32_t, uint32_t> copies_;  // vertex -> its extruded copy
};

using CsgMeshHandle = data::ZorSmartPointer<CSGMesh, data::DeleteDestruct<CSGMesh>, data::CSGMeshNameFunctor>;

}  // namespace render
