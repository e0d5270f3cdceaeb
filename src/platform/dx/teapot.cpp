/*
 * Builds a teapot mesh from cubic Bézier patches. Each table patch is mirrored into its copies and
 * sampled on a grid. Every grid point gets a normal from the surface's partial derivatives, turned
 * to face outward. Points are welded into shared vertices by rounded position and normal, and each
 * grid cell becomes two triangles wound to match those normals. The result is copied into a
 * position-and-normal mesh on the device.
 */
#include "platform/dx/teapot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "platform/dx/math.h"

namespace dx {

namespace {

// Newell's teapot, as its control points were published: z up, 3.15 high, the spout toward +x. Patches
// 0-5 (rim, body, lid, bottom) are a quarter and are mirrored across x = 0 and y = 0; 6-9 (handle,
// spout) are a half and are mirrored across y = 0.
constexpr int kPatches[10][16] = {
    {102, 103, 104, 105, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
    {24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40},
    {96, 96, 96, 96, 97, 98, 99, 100, 101, 101, 101, 101, 0, 1, 2, 3},
    {0, 1, 2, 3, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117},
    {118, 118, 118, 118, 124, 122, 119, 121, 123, 126, 125, 120, 40, 39, 38, 37},
    {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56},
    {53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 28, 65, 66, 67},
    {68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
};

// The control points that kPatches indexes; every y listed is zero or negative, and the mirroring
// in createTeapot supplies the other side.
constexpr float kPoints[127][3] = {
    {0.2f, 0, 2.7f},
    {0.2f, -0.112f, 2.7f},
    {0.112f, -0.2f, 2.7f},
    {0, -0.2f, 2.7f},
    {1.3375f, 0, 2.53125f},
    {1.3375f, -0.749f, 2.53125f},
    {0.749f, -1.3375f, 2.53125f},
    {0, -1.3375f, 2.53125f},
    {1.4375f, 0, 2.53125f},
    {1.4375f, -0.805f, 2.53125f},
    {0.805f, -1.4375f, 2.53125f},
    {0, -1.4375f, 2.53125f},
    {1.5f, 0, 2.4f},
    {1.5f, -0.84f, 2.4f},
    {0.84f, -1.5f, 2.4f},
    {0, -1.5f, 2.4f},
    {1.75f, 0, 1.875f},
    {1.75f, -0.98f, 1.875f},
    {0.98f, -1.75f, 1.875f},
    {0, -1.75f, 1.875f},
    {2, 0, 1.35f},
    {2, -1.12f, 1.35f},
    {1.12f, -2, 1.35f},
    {0, -2, 1.35f},
    {2, 0, 0.9f},
    {2, -1.12f, 0.9f},
    {1.12f, -2, 0.9f},
    {0, -2, 0.9f},
    {-2, 0, 0.9f},
    {2, 0, 0.45f},
    {2, -1.12f, 0.45f},
    {1.12f, -2, 0.45f},
    {0, -2, 0.45f},
    {1.5f, 0, 0.225f},
    {1.5f, -0.84f, 0.225f},
    {0.84f, -1.5f, 0.225f},
    {0, -1.5f, 0.225f},
    {1.5f, 0, 0.15f},
    {1.5f, -0.84f, 0.15f},
    {0.84f, -1.5f, 0.15f},
    {0, -1.5f, 0.15f},
    {-1.6f, 0, 2.025f},
    {-1.6f, -0.3f, 2.025f},
    {-1.5f, -0.3f, 2.25f},
    {-1.5f, 0, 2.25f},
    {-2.3f, 0, 2.025f},
    {-2.3f, -0.3f, 2.025f},
    {-2.5f, -0.3f, 2.25f},
    {-2.5f, 0, 2.25f},
    {-2.7f, 0, 2.025f},
    {-2.7f, -0.3f, 2.025f},
    {-3, -0.3f, 2.25f},
    {-3, 0, 2.25f},
    {-2.7f, 0, 1.8f},
    {-2.7f, -0.3f, 1.8f},
    {-3, -0.3f, 1.8f},
    {-3, 0, 1.8f},
    {-2.7f, 0, 1.575f},
    {-2.7f, -0.3f, 1.575f},
    {-3, -0.3f, 1.35f},
    {-3, 0, 1.35f},
    {-2.5f, 0, 1.125f},
    {-2.5f, -0.3f, 1.125f},
    {-2.65f, -0.3f, 0.9375f},
    {-2.65f, 0, 0.9375f},
    {-2, -0.3f, 0.9f},
    {-1.9f, -0.3f, 0.6f},
    {-1.9f, 0, 0.6f},
    {1.7f, 0, 1.425f},
    {1.7f, -0.66f, 1.425f},
    {1.7f, -0.66f, 0.6f},
    {1.7f, 0, 0.6f},
    {2.6f, 0, 1.425f},
    {2.6f, -0.66f, 1.425f},
    {3.1f, -0.66f, 0.825f},
    {3.1f, 0, 0.825f},
    {2.3f, 0, 2.1f},
    {2.3f, -0.25f, 2.1f},
    {2.4f, -0.25f, 2.025f},
    {2.4f, 0, 2.025f},
    {2.7f, 0, 2.4f},
    {2.7f, -0.25f, 2.4f},
    {3.3f, -0.25f, 2.4f},
    {3.3f, 0, 2.4f},
    {2.8f, 0, 2.475f},
    {2.8f, -0.25f, 2.475f},
    {3.525f, -0.25f, 2.49375f},
    {3.525f, 0, 2.49375f},
    {2.9f, 0, 2.475f},
    {2.9f, -0.15f, 2.475f},
    {3.45f, -0.15f, 2.5125f},
    {3.45f, 0, 2.5125f},
    {2.8f, 0, 2.4f},
    {2.8f, -0.15f, 2.4f},
    {3.2f, -0.15f, 2.4f},
    {3.2f, 0, 2.4f},
    {0, 0, 3.15f},
    {0.8f, 0, 3.15f},
    {0.8f, -0.45f, 3.15f},
    {0.45f, -0.8f, 3.15f},
    {0, -0.8f, 3.15f},
    {0, 0, 2.85f},
    {1.4f, 0, 2.4f},
    {1.4f, -0.784f, 2.4f},
    {0.784f, -1.4f, 2.4f},
    {0, -1.4f, 2.4f},
    {0.4f, 0, 2.55f},
    {0.4f, -0.224f, 2.55f},
    {0.224f, -0.4f, 2.55f},
    {0, -0.4f, 2.55f},
    {1.3f, 0, 2.55f},
    {1.3f, -0.728f, 2.55f},
    {0.728f, -1.3f, 2.55f},
    {0, -1.3f, 2.55f},
    {1.3f, 0, 2.4f},
    {1.3f, -0.728f, 2.4f},
    {0.728f, -1.3f, 2.4f},
    {0, -1.3f, 2.4f},
    {0, 0, 0},
    {1.425f, -0.798f, 0},
    {1.5f, 0, 0.075f},
    {1.425f, 0, 0},
    {0.798f, -1.425f, 0},
    {0, -1.5f, 0.075f},
    {0, -1.425f, 0},
    {1.5f, -0.84f, 0.075f},
    {0.84f, -1.5f, 0.075f},
};

// Gives 7 x 7 sample points and at most 72 triangles per patch; over the 32 patch copies (6 x 4 +
// 4 x 2) that is at most 1568 points before welding, which fits 16-bit indices.
constexpr int kSteps = 6;  // quads per patch side

struct Patch {
    // Indexed [u][v]: createTeapot fills row k / 4 and column k % 4 from the 16 table indices.
    Vector3 p[4][4];
};

// Sums the cubic Bernstein weights b and their derivatives d over the four points; at t = 0.5, b
// is 1/8, 3/8, 3/8, 1/8 and d is -0.75, -0.75, 0.75, 0.75. A null derivative skips returning the
// slope.
Vector3 lerpBezier(const Vector3 c[4], float t, Vector3* derivative) {
    const float s = 1 - t;
    const float b[4] = {s * s * s, 3 * t * s * s, 3 * t * t * s, t * t * t};
    const float d[4] = {-3 * s * s, 3 * s * s - 6 * t * s, 6 * t * s - 3 * t * t, 3 * t * t};
    Vector3 out{0, 0, 0}, slope{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        out = {out.x + c[i].x * b[i], out.y + c[i].y * b[i], out.z + c[i].z * b[i]};
        slope = {slope.x + c[i].x * d[i], slope.y + c[i].y * d[i], slope.z + c[i].z * d[i]};
    }
    if (derivative) *derivative = slope;
    return out;
}

// The point at (u, v) and the surface normal du x dv (not yet oriented).
Vector3 evaluate(const Patch& patch, float u, float v, Vector3& normal) {
    // Each row is first reduced along v; its slope there is the v derivative of that row. Reducing
    // the rows along u then gives the point and du, and reducing the row slopes along u gives dv.
    Vector3 rows[4], rowSlopes[4];
    for (int i = 0; i < 4; ++i) rows[i] = lerpBezier(patch.p[i], v, &rowSlopes[i]);
    Vector3 du;
    const Vector3 point = lerpBezier(rows, u, &du);
    const Vector3 dv = lerpBezier(rowSlopes, u, nullptr);
    normal = vec3Cross(du, dv);
    return point;
}

Vector3 sub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Where a patch's outside is: away from the pot's centre for the pot, away from the middle of its
// control points for the handle and spout (tubes).
Vector3 insidePoint(const Patch& patch, int family) {
    // Rim, body, lid and bottom use one fixed point on the z axis, in the table's units before
    // placement.
    if (family < 6) return {0, 0, 1.4f};
    // For the tubes this is the mean of the 16 control points.
    Vector3 sum{0, 0, 0};
    for (const auto& row : patch.p)
        for (const Vector3& c : row) sum = {sum.x + c.x / 16, sum.y + c.y / 16, sum.z + c.z / 16};
    return sum;
}

// Collects welded vertices (positions and normals as parallel arrays) and a 16-bit triangle list;
// `shared` maps a rounded key to a vertex index.
struct Builder {
    std::vector<Vector3> positions, normals;
    std::vector<uint16_t> indices;
    std::map<std::tuple<long, long, long, long, long, long>, uint16_t> shared;

    uint16_t vertex(const Vector3& p, const Vector3& n) {
        // Rounds the position to 1e-4 and the normal to 1e-3, so (0.75, 0.2, 0.1) keys as 7500,
        // 2000, 1000. Seam points shared by neighbouring patches or mirrored copies merge only
        // when their normals also agree, so a crease keeps separate vertices.
        auto key = std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f),
                                   std::lround(n.x * 1e3f), std::lround(n.y * 1e3f), std::lround(n.z * 1e3f));
        // On a repeated key emplace keeps the earlier index; a new vertex takes the current count
        // as its index.
        auto [it, added] = shared.emplace(key, uint16_t(positions.size()));
        if (added) positions.push_back(p), normals.push_back(n);
        return it->second;
    }

    // Positions in Direct3D placement: y up, halved, centred in height.
    static Vector3 place(const Vector3& p) { return {0.5f * p.x, 0.5f * (p.z - 1.5f), 0.5f * p.y}; }

    void addPatch(const Patch& patch, int family) {
        Vector3 centreNormal;
        // Orientation is judged once per patch, at its centre. A copy mirrored in one axis
        // reverses du x dv, so a normal that points toward the inside point negates every normal
        // of that patch.
        const Vector3 centre = evaluate(patch, 0.5f, 0.5f, centreNormal);
        const bool flip = vec3Dot(centreNormal, sub(centre, insidePoint(patch, family))) < 0;
        uint16_t grid[kSteps + 1][kSteps + 1];
        Vector3 points[kSteps + 1][kSteps + 1];
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j) {
                const float u = float(i) / kSteps, v = float(j) / kSteps;
                Vector3 n;
                const Vector3 p = evaluate(patch, u, v, n);
                // Also triggers where one partial derivative vanishes at a pole, not only on a
                // collapsed edge.
                if (vec3Length(n) < 1e-6f) {
                    // A collapsed edge (the knob's top, the bottom's centre): the normal of a point just
                    // inside the patch.
                    evaluate(patch, std::clamp(u, 1e-3f, 1 - 1e-3f), std::clamp(v, 1e-3f, 1 - 1e-3f), n);
                    // Exactly on the z axis only the vertical part is kept, so every patch meeting
                    // at the pole ends with the same normal and welds into one vertex.
                    if (std::fabs(p.x) < 1e-4f && std::fabs(p.y) < 1e-4f) n = {0, 0, n.z};
                }
                n = vec3Normalize(flip ? Vector3{-n.x, -n.y, -n.z} : n);
                points[i][j] = place(p);
                // Normals turn with the placement (a reflection, so the sign stays right).
                grid[i][j] = vertex(points[i][j], vec3Normalize({n.x, n.z, n.y}));
            }
        // Each cell is split along its a-d diagonal; addTriangle settles the winding.
        for (int i = 0; i < kSteps; ++i)
            for (int j = 0; j < kSteps; ++j) {
                const uint16_t a = grid[i][j], b = grid[i + 1][j], c = grid[i][j + 1], d = grid[i + 1][j + 1];
                addTriangle(a, b, d);
                addTriangle(a, d, c);
            }
    }

    void addTriangle(uint16_t a, uint16_t b, uint16_t c) {
        const Vector3 e1 = sub(positions[b], positions[a]), e2 = sub(positions[c], positions[a]);
        const Vector3 face = vec3Cross(e1, e2);
        // Cells touching a pole can have two corners welded into one vertex; such triangles, or
        // ones with near-zero area, are dropped.
        if (vec3Length(face) < 1e-9f || a == b || b == c || a == c) return;  // collapsed at a pole
        // Clockwise seen from outside: the face's cross product points where its normals point.
        const Vector3 n = normals[a];
        const Vector3 sum = {n.x + normals[b].x + normals[c].x, n.y + normals[b].y + normals[c].y,
                             n.z + normals[b].z + normals[c].z};
        // When the face's cross product opposes the summed vertex normals, swapping b and c
        // reverses the winding, so every kept triangle agrees with its normals whatever the grid's
        // orientation.
        if (vec3Dot(face, sum) < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
};

}  // namespace

Mesh* createTeapot(gfx::Device* device) {
    Builder builder;
    for (int family = 0; family < 10; ++family) {
        const int copies = family < 6 ? 4 : 2;
        for (int copy = 0; copy < copies; ++copy) {
            // Copy bit 1 mirrors y and bit 2 mirrors x: copies 0 to 3 get (1, 1), (1, -1), (-1,
            // 1), (-1, -1). The handle and spout take only copies 0 and 1, so they are mirrored
            // across y = 0 only; z is never mirrored.
            const float sx = (copy & 2) ? -1.0f : 1.0f, sy = (copy & 1) ? -1.0f : 1.0f;
            Patch patch;
            for (int k = 0; k < 16; ++k) {
                const float* c = kPoints[kPatches[family][k]];
                patch.p[k / 4][k % 4] = {c[0] * sx, c[1] * sy, c[2]};
            }
            builder.addPatch(patch, family);
        }
    }
    const uint32_t faces = uint32_t(builder.indices.size() / 3);
    // The vertex and face counts come from the welded builder, so the buffers are sized exactly; a
    // failed creation returns null.
    Mesh* mesh = Mesh::createFvf(faces, uint32_t(builder.positions.size()), D3DXMESH_MANAGED,
                                 D3DFVF_XYZ | D3DFVF_NORMAL, device);
    if (!mesh) return nullptr;
    void* locked = nullptr;
    mesh->LockVertexBuffer(0, &locked);
    auto* out = static_cast<float*>(locked);
    for (size_t v = 0; v < builder.positions.size(); ++v) {
        // Each vertex is six floats, position then normal, 12 bytes each, in the order the XYZ |
        // NORMAL format lays them out.
        std::memcpy(out + v * 6, &builder.positions[v], 12);
        std::memcpy(out + v * 6 + 3, &builder.normals[v], 12);
    }
    mesh->UnlockVertexBuffer();
    mesh->LockIndexBuffer(0, &locked);
    // Two bytes per index, matching the builder's uint16_t indices.
    std::memcpy(locked, builder.indices.data(), builder.indices.size() * 2);
    mesh->UnlockIndexBuffer();
    mesh->sortByAttribute();
    return mesh;
}

}  // namespace dx
