/*
 * Turns a block's items into the ordered list a draw visits. Items outside the distance range are
 * dropped, and the rest are optionally sorted by distance from the eye. Each gets its world matrix
 * composed under the parent world, then a visibility flag from the view cone and a full or
 * low-detail mesh by distance.
 */
#include "render/blocks/render_block.h"

#include <algorithm>
#include <cmath>

#include "render/billboards/camera_facing.h"

namespace render {

namespace {

// T(pivot) × S(scale) × R(axis, angle) × T(position), written out: the scaling multiplies R's rows, the
// pivot passes through both, and the position adds to the last row. A block plans thousands of these a
// frame, and three general 4×4 products each were most of its CPU time.
dx::Matrix instanceMatrix(const RenderBlockItem& item) {
    const dx::Matrix r = dx::matrixRotationAxis(item.axis, item.angle);
    const float scale[3] = {item.scale.x, item.scale.y, item.scale.z};
    const float pivot[3] = {item.pivot.x, item.pivot.y, item.pivot.z};
    const float position[3] = {item.position.x, item.position.y, item.position.z};
    // Zero-initialising leaves column 3 of rows 0 to 2 at zero, as an affine matrix needs.
    dx::Matrix m{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m.m[row][col] = scale[row] * r.m[row][col];
    for (int col = 0; col < 3; ++col)
        m.m[3][col] =
            pivot[0] * m.m[0][col] + pivot[1] * m.m[1][col] + pivot[2] * m.m[2][col] + position[col];
    m.m[3][3] = 1.0f;
    return m;
}

// An exact comparison. A world that is only nearly the identity just takes the multiply path.
bool isIdentity(const dx::Matrix& m) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (m.m[row][col] != (row == col ? 1.0f : 0.0f)) return false;
    return true;
}

}  // namespace

std::vector<PlannedInstance> RenderBlock::plan(const BlockDrawParameters& p, const dx::Vector3& eye,
                                               const dx::Vector3& lookAt, const dx::Matrix& world) const {
    // Only the default ±9e9 sentinels mean no range. Any bound inside ±8e9 turns range testing on.
    const bool ranged = !(p.minDistance < -8e9f && p.maxDistance > 8e9f);
    struct Candidate {
        uint32_t item;
        float distance;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(items.size());
    for (uint32_t i = 0; i < items.size(); ++i) {
        float d = 0;
        // Distances are computed only when sorting or range testing needs them. They measure from
        // item.position alone, ignoring the pivot and the parent world.
        if (p.sort != 0 || ranged) {
            d = dx::vec3Length(items[i].position - eye);
            if (ranged && (d > p.maxDistance || d < p.minDistance)) continue;
        }
        candidates.push_back({i, d});
    }
    // std::sort is not stable, so items at equal distances may come out in any order.
    if (p.sort == -1)
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.distance > b.distance; });
    else if (p.sort == 1)
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    const dx::Vector3 view = dx::vec3Normalize(lookAt - eye);
    const bool worldIsIdentity = isIdentity(world);
    std::vector<PlannedInstance> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        const RenderBlockItem& item = items[c.item];
        const dx::Matrix local = instanceMatrix(item);
        const dx::Matrix m = worldIsIdentity ? local : dx::matrixMultiply(world, local);
        // The instance's origin in the world, parent W included. Culling and LOD measure from this
        // point, unlike the range test and sorting.
        const dx::Vector3 placed = dx::vec3TransformCoord({0, 0, 0}, m);
        const float distance = dx::vec3Length(placed - eye);
        const float dot = dx::vec3Dot(dx::vec3Normalize(placed - eye), view);
        PlannedInstance planned;
        planned.item = c.item;
        planned.world = m;
        // With cone = 0.5, an instance counts as inside when it lies within about 60° of the view
        // direction.
        planned.visible = p.cull == 0 || dot > p.cone || distance < p.nearDistance;
        // With lodDistance at its default of 0, any instance farther than 0 from the eye takes the
        // low-detail mesh if it has one.
        planned.lod = item.lodMesh.get() != nullptr && distance > lodDistance;
        planned.mesh = planned.lod ? item.lodMesh.get() : item.fullMesh.get();
        out.push_back(planned);
    }
    return out;
}

}  // namespace render
