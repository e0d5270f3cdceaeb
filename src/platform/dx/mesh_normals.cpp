/*
 * Recomputes per-vertex normals and tangent frames in place in a mesh's vertex buffer. Both entry
 * points first look up the layout elements they need and lock the vertex buffer. They then add a
 * per-face quantity into a per-vertex array indexed by the face's vertex indices. Finally they
 * write the normalised result to every vertex and unlock the buffer. Faces with any index at or
 * past the vertex count are skipped. The helpers read and write three floats at an element's
 * offset inside a vertex of the mesh's stride.
 */
#include "platform/dx/mesh_normals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dx/math.h"

namespace dx {

namespace {

// Copies 12 bytes, so callers confirm the element is FLOAT3 (isFloat3) before using it here.
Vector3 readVector(const uint8_t* vertices, uint32_t stride, uint32_t v, const gfx::D3DVERTEXELEMENT9& e) {
    Vector3 out;
    std::memcpy(&out, vertices + size_t(v) * stride + e.Offset, 12);
    return out;
}

void writeVector(uint8_t* vertices, uint32_t stride, uint32_t v, const gfx::D3DVERTEXELEMENT9& e,
                 const Vector3& value) {
    std::memcpy(vertices + size_t(v) * stride + e.Offset, &value, 12);
}

Vector3 sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 add(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 scale(const Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// The cosine is clamped because rounding can push it just past ±1, where acos returns NaN. A
// zero-length edge gives 0, so that corner adds nothing.
float angleBetween(const Vector3& a, const Vector3& b) {
    const float la = vec3Length(a), lb = vec3Length(b);
    if (la == 0 || lb == 0) return 0;
    return std::acos(std::clamp(vec3Dot(a, b) / (la * lb), -1.0f, 1.0f));
}

bool isFloat3(const gfx::D3DVERTEXELEMENT9* e) {
    return e && e->Type == gfx::D3DDECLTYPE_FLOAT3;
}

// Gram-Schmidt against the normal, then normalised; a direction along the normal becomes zero.
Vector3 orthonormal(const Vector3& direction, const Vector3& normal) {
    return vec3Normalize(sub(direction, scale(normal, vec3Dot(direction, normal))));
}

// A texture coordinate difference taken the short way round when the texture repeats. A difference of a
// whole texture or more is a face the texture spans, not a seam, and stays as it is: otherwise every quad
// mapped 0..1 would lose its tangents.
float wrapped(float d, bool wrap) {
    // Example with wrap: 0.9 − 0.1 = 0.8 becomes −0.2, the step across the seam. A difference of
    // exactly 1.0 or −1.5 stays, and 0.5 stays too because the test is strict.
    if (wrap && std::fabs(d) > 0.5f && std::fabs(d) < 1.0f) d -= d > 0 ? 1.0f : -1.0f;
    return d;
}

}  // namespace

HRESULT computeNormals(Mesh* mesh, const DWORD*) {
    if (!mesh) return D3DERR_INVALIDCALL;
    const gfx::D3DVERTEXELEMENT9* position = mesh->element(gfx::D3DDECLUSAGE_POSITION);
    const gfx::D3DVERTEXELEMENT9* normal = mesh->element(gfx::D3DDECLUSAGE_NORMAL);
    if (!isFloat3(position) || !isFloat3(normal)) return D3DERR_INVALIDCALL;
    const uint32_t stride = mesh->GetNumBytesPerVertex(), vertexCount = mesh->GetNumVertices();
    void* locked = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, &locked))) return D3DERR_INVALIDCALL;
    auto* vertices = static_cast<uint8_t*>(locked);
    std::vector<Vector3> sums(vertexCount, Vector3{0, 0, 0});
    for (uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
        uint32_t v[3];
        Vector3 p[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = mesh->index(f * 3 + uint32_t(k));
            // Once an index is out of range, `inside` stays false and no later position is read,
            // so nothing is read past the buffer. The face is then skipped.
            inside = inside && v[k] < vertexCount;
            if (inside) p[k] = readVector(vertices, stride, v[k], *position);
        }
        if (!inside) continue;
        // The edge cross product depends on winding. It is normalised so that only the corner
        // angle weights a face's contribution, not the face's area.
        const Vector3 faceNormal = vec3Normalize(vec3Cross(sub(p[1], p[0]), sub(p[2], p[0])));
        for (int k = 0; k < 3; ++k) {
            // Corner k's angle is taken between the edges to the other two corners. For a right
            // isosceles triangle the weights are π/2, π/4 and π/4.
            const float angle = angleBetween(sub(p[(k + 1) % 3], p[k]), sub(p[(k + 2) % 3], p[k]));
            sums[v[k]] = add(sums[v[k]], scale(faceNormal, angle));
        }
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
        writeVector(vertices, stride, i, *normal, vec3Normalize(sums[i]));
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}

HRESULT computeTangent(Mesh* mesh, DWORD texStage, DWORD tangentIndex, DWORD binormIndex, DWORD wrap,
                       const DWORD*) {
    if (!mesh || texStage > 7 || tangentIndex > 15 || binormIndex > 15) return D3DERR_INVALIDCALL;
    const gfx::D3DVERTEXELEMENT9* position = mesh->element(gfx::D3DDECLUSAGE_POSITION);
    const gfx::D3DVERTEXELEMENT9* normal = mesh->element(gfx::D3DDECLUSAGE_NORMAL);
    const gfx::D3DVERTEXELEMENT9* uv = mesh->element(gfx::D3DDECLUSAGE_TEXCOORD, uint8_t(texStage));
    const gfx::D3DVERTEXELEMENT9* tangent = mesh->element(gfx::D3DDECLUSAGE_TANGENT, uint8_t(tangentIndex));
    const gfx::D3DVERTEXELEMENT9* binormal = mesh->element(gfx::D3DDECLUSAGE_BINORMAL, uint8_t(binormIndex));
    if (!isFloat3(position) || !uv || uv->Type != gfx::D3DDECLTYPE_FLOAT2 || !isFloat3(tangent))
        return D3DERR_INVALIDCALL;
    // A binormal or normal of another type is treated as absent rather than failing. The binormal
    // is then not written, and the tangent is projected against a zero normal, which leaves it
    // only normalised.
    if (binormal && !isFloat3(binormal)) binormal = nullptr;
    if (normal && !isFloat3(normal)) normal = nullptr;
    const uint32_t stride = mesh->GetNumBytesPerVertex(), vertexCount = mesh->GetNumVertices();
    void* locked = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, &locked))) return D3DERR_INVALIDCALL;
    auto* vertices = static_cast<uint8_t*>(locked);
    std::vector<Vector3> tangents(vertexCount, Vector3{0, 0, 0}), binormals(vertexCount, Vector3{0, 0, 0});
    auto texcoord = [&](uint32_t v) {
        float t[2];
        std::memcpy(t, vertices + size_t(v) * stride + uv->Offset, 8);
        return std::pair<float, float>(t[0], t[1]);
    };
    for (uint32_t f = 0; f < mesh->GetNumFaces(); ++f) {
        uint32_t v[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = mesh->index(f * 3 + uint32_t(k));
            inside = inside && v[k] < vertexCount;
        }
        if (!inside) continue;
        const Vector3 p0 = readVector(vertices, stride, v[0], *position);
        const Vector3 e1 = sub(readVector(vertices, stride, v[1], *position), p0);
        const Vector3 e2 = sub(readVector(vertices, stride, v[2], *position), p0);
        const auto [u0, w0] = texcoord(v[0]);
        const auto [u1, w1] = texcoord(v[1]);
        const auto [u2, w2] = texcoord(v[2]);
        const float du1 = wrapped(u1 - u0, wrap), dv1 = wrapped(w1 - w0, wrap);
        const float du2 = wrapped(u2 - u0, wrap), dv2 = wrapped(w2 - w0, wrap);
        // det is the signed area of the face in texture space. Zero means the coordinates are
        // collinear or coincide, so u and v give no direction and the face adds nothing.
        const float det = du1 * dv2 - du2 * dv1;
        if (det == 0) continue;
        const float r = 1.0f / det;
        // Solve e1 = du1·T + dv1·B, e2 = du2·T + dv2·B.
        const Vector3 t = scale(sub(scale(e1, dv2), scale(e2, dv1)), r);
        const Vector3 b = scale(sub(scale(e2, du1), scale(e1, du2)), r);
        // Unlike normals, each face adds the same t and b to all three corners with no angle
        // weighting. Because r = 1/det, faces that are small in texture space add longer vectors.
        for (uint32_t k : v) {
            tangents[k] = add(tangents[k], t);
            binormals[k] = add(binormals[k], b);
        }
    }
    for (uint32_t i = 0; i < vertexCount; ++i) {
        // The stored normal is renormalised on read, so a normal that is not unit length still
        // removes its own component correctly.
        Vector3 n = normal ? vec3Normalize(readVector(vertices, stride, i, *normal)) : Vector3{0, 0, 0};
        writeVector(vertices, stride, i, *tangent, orthonormal(tangents[i], n));
        if (binormal) writeVector(vertices, stride, i, *binormal, orthonormal(binormals[i], n));
    }
    mesh->UnlockVertexBuffer();
    return D3D_OK;
}

}  // namespace dx
