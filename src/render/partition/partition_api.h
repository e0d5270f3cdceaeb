#pragma once
// The script side of the space partition (`bsp`, its own API step) and of the CSG mesh (`csgmesh`,
// registered with the meshes).

#include <vector>

#include "render/partition/point_tree.h"
#include "script/registrar.h"

namespace render {

// The quads renderBoxTo draws: one per internal node on the way down to `position`, in the node's
// split plane across its cell (FVF XYZ | DIFFUSE | TEX1, six vertices each).
struct BoxVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
std::vector<BoxVertex> splitPlaneQuads(const PointTree& tree, const dx::Vector3& position);

void registerSpacePartitionApi(script::Registrar& r);
void registerCsgApi(script::Registrar& r);

}  // namespace render
