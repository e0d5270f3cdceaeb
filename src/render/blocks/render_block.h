#pragma once
// Render blocks: a script-built list of mesh instances drawn in one call, with a distance range, a view
// cone, a low-detail mesh beyond a distance and depth sorting.

#include <cstdint>
#include <functional>
#include <vector>

#include "data/smart_pointer.h"
#include "platform/dx/math.h"
#include "render/meshes/mesh_handle.h"

namespace render {

struct RenderBlockItem {
    dx::Vector3 position{0, 0, 0};  // final translation; the point ranges and sorting measure from
    dx::Vector3 pivot{0, 0, 0};     // first translation
    dx::Vector3 axis{0, 1, 0};
    float angle = 0;
    dx::Vector3 scale{1, 1, 1};
    MeshHandle fullMesh;
    MeshHandle lodMesh;  // empty: never switches
    float unused = 0;    // given by scripts, never read
};

struct BlockDrawParameters {
    int cull = 0;  // nonzero: instances outside the view cone (and beyond `nearDistance`) are not drawn
    int sort = 0;  // -1 far to near, 1 near to far, else insertion order
    float minDistance = -9e9f, maxDistance = 9e9f;
    float cone = 0.5f;  // cosine of the cone's half-angle
    float nearDistance = 0;
};

// One instance as a draw will treat it.
struct PlannedInstance {
    uint32_t item = 0;
    dx::Matrix world{};
    bool visible = true;
    bool lod = false;  // the low-detail mesh is the one drawn
    // The mesh drawn (null: none), read while the item is at hand: the draw then runs through the plan
    // alone instead of going back to items scattered by the sort.
    dx::Mesh* mesh = nullptr;
};

class RenderBlock {
public:
    RenderBlock() { items.reserve(10000); }

    // The instances a draw visits, in order, with their world matrices: W × T(pivot) × S(scale) ×
    // R(axis, angle) × T(position), W applied first.
    std::vector<PlannedInstance> plan(const BlockDrawParameters& p, const dx::Vector3& eye,
                                      const dx::Vector3& lookAt, const dx::Matrix& world) const;

    float lodDistance = 0;
    std::vector<RenderBlockItem> items;
};

using RenderBlockHandle =
    data::ZorSmartPointer<RenderBlock, data::DeleteDestruct<RenderBlock>, data::TypeNameFunctor>;

}  // namespace render
