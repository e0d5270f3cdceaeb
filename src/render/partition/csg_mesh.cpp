/*
 * Builds and draws the script's editable CSG mesh. generateQuad lays down a two-triangle unit
 * floor and hands it to extrudeBoundary. extrudeBoundary counts how many triangles use each edge,
 * copies every vertex on a once-used edge by the offset, and appends two wall triangles per such
 * edge. drawVertices expands each triangle into three vertices with a face normal, and draw sends
 * them straight to the device as a triangle list.
 */
#include "render/partition/csg_mesh.h"

#include "platform/gfx/device.h"

namespace render {

namespace {

dx::Vector3 sub(const dx::Vector3& a, const dx::Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

}  // namespace

void CSGMesh::generateQuad() {
    vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    // Both triangles share edge 1-2, so that edge gets no wall; edges 0-1, 0-2, 1-3 and 2-3 are
    // used once, so all four corners get copies at y = 1, indices 4 to 7.
    triangles = {{{0, 1, 2}, true}, {{1, 2, 3}, true}};
    extrudeBoundary({0, 1, 0});
}

void CSGMesh::extrudeBoundary(const dx::Vector3& by) {
    edgeUse_.clear();
    copies_.clear();
    for (const CSGTriangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = t.v[k], b = t.v[(k + 1) % 3];
            // The key puts the low index first, so both directions of a shared edge land on one
            // count.
            ++edgeUse_[{std::min(a, b), std::max(a, b)}];
        }
    for (const auto& [edge, uses] : edgeUse_)
        if (uses == 1) copies_[edge.first] = copies_[edge.second] = 0;
    for (auto& [vertex, copy] : copies_) {
        // copies_ is ordered by vertex index, so the copies are appended in that order after every
        // original vertex.
        copy = uint32_t(vertices.size());
        const dx::Vector3 p = vertices[vertex];
        vertices.push_back({p.x + by.x, p.y + by.y, p.z + by.z});
    }
    const size_t faces = triangles.size();
    triangles.reserve(faces + 2 * copies_.size() + 2 * edgeUse_.size());
    for (const auto& [edge, uses] : edgeUse_) {
        if (uses != 1) continue;
        // The face this edge bounds, and the edge's direction as that face walks it.
        for (size_t f = 0; f < faces; ++f) {
            const CSGTriangle t = triangles[f];  // a copy: the walls are appended to the same list
            for (int k = 0; k < 3; ++k) {
                const uint32_t a = t.v[k], b = t.v[(k + 1) % 3];
                if (std::min(a, b) != edge.first || std::max(a, b) != edge.second) continue;
                // The wall walks the edge against the face's direction, so the wall and the face agree
                // where they meet: compare the edge direction as stored with the face's.
                const dx::Vector3 stored = sub(vertices[edge.second], vertices[edge.first]);
                const dx::Vector3 walked = sub(vertices[b], vertices[a]);
                const bool same = dx::vec3Dot(stored, walked) > 0;
                const uint32_t from = same ? edge.second : edge.first, to = same ? edge.first : edge.second;
                const bool plain = t.plainNormal;
                // The wall quad between the edge and its raised copy is split into from, to,
                // copy(to) and from, copy(to), copy(from).
                triangles.push_back({{from, to, copies_[to]}, plain});
                triangles.push_back({{from, copies_[to], copies_[from]}, plain});
            }
        }
    }
}

std::vector<CsgVertex> CSGMesh::drawVertices() const {
    std::vector<CsgVertex> out;
    out.reserve(triangles.size() * 3);
    for (const CSGTriangle& t : triangles) {
        const dx::Vector3 p0 = vertices[t.v[0]], p1 = vertices[t.v[1]], p2 = vertices[t.v[2]];
        dx::Vector3 n = dx::vec3Cross(sub(p1, p0), sub(p2, p0));
        if (!t.plainNormal) n = {-n.x, -n.y, -n.z};
        // This overrides both the cross product and the plainNormal flip.
        if (flatNormals) n = {0, 0, 1};
        for (const dx::Vector3& p : {p0, p1, p2}) out.push_back({p.x, p.y, p.z, n.x, n.y, n.z, 0, 0});
    }
    return out;
}

void CSGMesh::draw(gfx::Device& device) const {
    const std::vector<CsgVertex> v = drawVertices();
    if (v.empty()) return;
    device.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    // The primitive count is the triangle count, since v holds three vertices per triangle.
    device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, uint32_t(triangles.size()), v.data(), sizeof(CsgVertex));
}

}  // namespace render
