// The CSG mesh's extruded quad and the vertices its draw builds.

#include "render/partition/csg_mesh.h"

#include <gtest/gtest.h>

namespace render {
namespace {

TEST(CsgMesh, GenerateQuadMakesAnOpenBoxAndReplacesWhatWasThere) {
    CSGMesh mesh;
    mesh.generateQuad();
    mesh.generateQuad();
    ASSERT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(mesh.triangles.size(), 10u);
    // The copies sit one unit above their originals, in vertex order.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.vertices[size_t(4 + i)].x, mesh.vertices[size_t(i)].x);
        EXPECT_EQ(mesh.vertices[size_t(4 + i)].y, 1.0f);
    }
    // Each wall pair joins an edge to its copy and winds the same way: the two triangles of a wall have
    // parallel normals.
    const auto vertices = mesh.drawVertices();
    ASSERT_EQ(vertices.size(), 30u);
    for (size_t wall = 2; wall < 10; wall += 2) {
        const CsgVertex& a = vertices[wall * 3];
        const CsgVertex& b = vertices[(wall + 1) * 3];
        EXPECT_GT(a.nx * b.nx + a.ny * b.ny + a.nz * b.nz, 0.0f) << "wall " << wall / 2;
        EXPECT_FLOAT_EQ(a.ny, 0.0f);  // walls stand upright
    }
    // The floor's first triangle: the plain, unnormalised cross product of its edges.
    EXPECT_FLOAT_EQ(vertices[0].ny, -1.0f);
    // Flat normals replace every normal by (0, 0, 1).
    mesh.flatNormals = 1;
    for (const CsgVertex& v : mesh.drawVertices()) EXPECT_EQ(v.nz, 1.0f);
}

TEST(CsgMesh, ClearedOrientationFlagNegatesTheNormal) {
    CSGMesh mesh;
    mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
    mesh.triangles = {{{0, 1, 2}, false}};
    const auto v = mesh.drawVertices();
    EXPECT_FLOAT_EQ(v[0].nz, -6.0f);  // (2,0,0) x (0,3,0) = (0,0,6), negated, not normalised
}

}  // namespace
}  // namespace render
