#include "demo/scene_transform.h"

#include <cstdlib>

namespace demo {

// The values are read in one pass over the module's externs (a scene has a handful), as this runs for
// every scene twice a frame.
dx::Matrix computeSceneTransform(const std::vector<script::ExternVariable>* externs,
                                 TransformValues& values) {
    TransformValues v;
    bool hasRotation = false, hasBasis = false;
    static const std::vector<script::ExternVariable> none;
    for (const script::ExternVariable& e : externs ? *externs : none) {
        if (e.name.size() < 12 || e.name.compare(0, 7, "script_") != 0) continue;
        for (const TransformExtern& t : kTransformExterns) {
            if (e.name != t.name) continue;
            // As "%f" reads it: leading blanks skipped, the number's text taken, anything else is 0.
            v.*t.vector.*t.component = std::strtof(e.value.c_str(), nullptr);
            hasRotation =
                hasRotation || (t.component == &dx::Vector3::x && t.vector == &TransformValues::rotation);
            hasBasis =
                hasBasis || (t.component == &dx::Vector3::x && t.vector == &TransformValues::direction);
            break;
        }
    }
    values = v;

    dx::Matrix m = dx::matrixScaling(v.scale.x, v.scale.y, v.scale.z);
    if (hasBasis) {
        const dx::Vector3 side = dx::vec3Cross(v.direction, v.up);
        dx::Matrix basis = dx::matrixIdentity();
        const dx::Vector3 rows[] = {v.direction, v.up, side};
        for (int r = 0; r < 3; ++r)
            basis.m[r][0] = rows[r].x, basis.m[r][1] = rows[r].y, basis.m[r][2] = rows[r].z;
        m = dx::matrixMultiply(m, basis);
    }
    if (hasRotation) {
        m = dx::matrixMultiply(m, dx::matrixRotationAxis({0, 0, 1}, v.rotation.z));
        m = dx::matrixMultiply(m, dx::matrixRotationAxis({0, 1, 0}, v.rotation.y));
        m = dx::matrixMultiply(m, dx::matrixRotationAxis({1, 0, 0}, v.rotation.x));
    }
    return dx::matrixMultiply(m, dx::matrixTranslation(v.position.x, v.position.y, v.position.z));
}

}  // namespace demo
