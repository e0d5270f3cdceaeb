/*
 * Rewrites the vertices of a mesh in place. One function writes sphere-map texture coordinates
 * from the normals, and the other moves positions about a reference copy. Both lock the whole
 * vertex buffer and step through it by the mesh's byte size per vertex. They copy floats in and
 * out at fixed offsets: position at 0, normal at 12, texture coordinates at 24. Both unlock when
 * done, and a failed lock leaves the mesh untouched.
 */
#include "render/meshes/mesh_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

// Copies three floats from any byte position, so the byte pointer is never cast to a vector type
// and no alignment is assumed.
dx::Vector3 read3(const uint8_t* at) {
    dx::Vector3 v;
    std::memcpy(&v, at, 12);
    return v;
}

}  // namespace

void sphereEnvironmentMap(dx::Mesh& mesh, const dx::Matrix& world, const dx::Vector3& eye) {
    const uint32_t stride = mesh.GetNumBytesPerVertex();
    if (stride < 32) return;  // no texture coordinates at byte 24
    // The object's origin in the world; d points from it to the eye and is the same for every
    // vertex, so only the normal varies the result.
    const dx::Vector3 origin = dx::vec3TransformCoord({0, 0, 0}, world);
    const dx::Vector3 d = dx::vec3Normalize({eye.x - origin.x, eye.y - origin.y, eye.z - origin.z});
    void* locked = nullptr;
    if (FAILED(mesh.LockVertexBuffer(0, &locked))) return;
    auto* bytes = static_cast<uint8_t*>(locked);
    for (uint32_t i = 0; i < mesh.GetNumVertices(); ++i) {
        uint8_t* vertex = bytes + size_t(i) * stride;
        const dx::Vector3 n = read3(vertex + 12);
        // k and r give r = d − 2(n·d)n, d reflected about n; with n = d = (0,0,1), k = 2 and r =
        // (0,0,−1), so u = v = asin(0)/3.1416 + 0.5 = 0.5.
        const float k = 2 * dx::vec3Dot(n, d);
        const dx::Vector3 r = dx::vec3Normalize({d.x - k * n.x, d.y - k * n.y, d.z - k * n.z});
        // The clamp keeps asin defined when rounding pushes a component past ±1; asin spans ±π/2,
        // so each coordinate lands in 0 to 1.
        const float uv[2] = {std::asin(std::clamp(r.x, -1.0f, 1.0f)) / 3.1416f + 0.5f,
                             std::asin(std::clamp(r.y, -1.0f, 1.0f)) / 3.1416f + 0.5f};
        std::memcpy(vertex + 24, uv, 8);
    }
    mesh.UnlockVertexBuffer();
}

void radialDeform(dx::Mesh& mesh, const std::vector<dx::Vector3>& reference, float a, float b, float c,
                  float d, float e) {
    const uint32_t stride = mesh.GetNumBytesPerVertex();
    void* locked = nullptr;
    if (FAILED(mesh.LockVertexBuffer(0, &locked))) return;
    auto* bytes = static_cast<uint8_t*>(locked);
    // Only as many vertices as both the mesh and the reference list hold are touched.
    const uint32_t count = std::min<uint32_t>(mesh.GetNumVertices(), uint32_t(reference.size()));
    // Both wave amounts depend only on the parameters, so they are computed once and scaled per
    // vertex by amp.
    const float Ywave = 0.3f * d * std::sin(0.2f * (a + 0.5f) + 0.4f);
    const float Zwave = 0.2f * d * std::cos(0.5f * (a + 0.5f) - 0.4f) + 0.14f * std::sin(0.2f * a) +
                        0.2f * e * std::cos(0.3f * a + 4.4f);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* vertex = bytes + size_t(i) * stride;
        const dx::Vector3 p = reference[i], q = read3(vertex);
        const float r = dx::vec3Length(p) / b;
        // r is the reference distance over b, so points nearer than 0.1·b stay; the negated test
        // also skips a NaN r.
        if (!(r > 0.1f)) continue;
        const float amp = r * r * b * c;
        const dx::Vector3 n = dx::vec3Normalize(p);
        // For n = (0,±1,0) up is (0,0,1), and for a horizontal n it is (0,1,0), so those cases
        // never give a zero cross product; t1 and t2 then lie across n.
        const dx::Vector3 up{0, 1 - std::fabs(n.y), std::fabs(n.y)};
        const dx::Vector3 t1 = dx::vec3Normalize(dx::vec3Cross(up, n));
        const dx::Vector3 t2 = dx::vec3Normalize(dx::vec3Cross(t1, n));
        const float Y = Ywave * amp, Z = Zwave * amp;
        // x is the average of reference and current x plus the offset, so it carries over from
        // call to call; y and z restart from the reference each call.
        const dx::Vector3 moved{(p.x + q.x) * 0.5f + t1.x * Y + t2.x * Z, p.y + t1.y * Y + t2.y * Z,
                                p.z + t1.z * Y + t2.z * Z};
        std::memcpy(vertex, &moved, 12);
    }
    mesh.UnlockVertexBuffer();
}

}  // namespace render
