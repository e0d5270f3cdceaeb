#include "render/blocks/render_block.h"

#include <algorithm>
#include <cmath>

#include "render/billboards/camera_facing.h"

namespace render {

std::vector<PlannedInstance> RenderBlock::plan(const BlockDrawParameters& p, const dx::Vector3& eye,
                                               const dx::Vector3& lookAt, const dx::Matrix& world) const {
    const bool ranged = !(p.minDistance < -8e9f && p.maxDistance > 8e9f);
    struct Candidate {
        uint32_t item;
        float distance;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(items.size());
    for (uint32_t i = 0; i < items.size(); ++i) {
        float d = 0;
        if (p.sort != 0 || ranged) {
            d = dx::vec3Length(items[i].position - eye);
            if (ranged && (d > p.maxDistance || d < p.minDistance)) continue;
        }
        candidates.push_back({i, d});
    }
    if (p.sort == -1)
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.distance > b.distance; });
    else if (p.sort == 1)
        std::sort(candidates.begin(), candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    const dx::Vector3 view = dx::vec3Normalize(lookAt - eye);
    std::vector<PlannedInstance> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        const RenderBlockItem& item = items[c.item];
        dx::Matrix m =
            dx::matrixMultiply(world, dx::matrixTranslation(item.pivot.x, item.pivot.y, item.pivot.z));
        m = dx::matrixMultiply(m, dx::matrixScaling(item.scale.x, item.scale.y, item.scale.z));
        m = dx::matrixMultiply(m, dx::matrixRotationAxis(item.axis, item.angle));
        m = dx::matrixMultiply(m, dx::matrixTranslation(item.position.x, item.position.y, item.position.z));
        const dx::Vector3 placed = dx::vec3TransformCoord({0, 0, 0}, m);
        const float distance = dx::vec3Length(placed - eye);
        const float dot = dx::vec3Dot(dx::vec3Normalize(placed - eye), view);
        PlannedInstance planned;
        planned.item = c.item;
        planned.world = m;
        planned.visible = p.cull == 0 || dot > p.cone || distance < p.nearDistance;
        planned.lod = item.lodMesh.get() != nullptr && distance > lodDistance;
        out.push_back(planned);
    }
    return out;
}

}  // namespace render
