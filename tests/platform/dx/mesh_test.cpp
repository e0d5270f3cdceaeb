// Meshes on the headless device: computed normals and tangents against analytic values, the teapot's
// shape and winding, loading, cloning and drawing subsets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "../gfx/device_fixture.h"
#include "corpus.h"
#include "platform/dx/math.h"
#include "platform/dx/mesh.h"
#include "platform/dx/mesh_load.h"
#include "platform/dx/mesh_normals.h"
#include "platform/dx/teapot.h"
#include "platform/gfx/vertex_buffer.h"

namespace dx {
namespace {

using gfx::D3DVERTEXELEMENT9;

// Keeps every mesh a test creates and releases them in TearDown before the base TearDown runs, so
// they are released while the device still exists.
class MeshTest : public gfx::testing::DeviceTest {
protected:
    void TearDown() override {
        for (Mesh* m : meshes_) m->Release();
        DeviceTest::TearDown();
    }
    // Null is not stored, so a failed creation is never released.
    Mesh* keep(Mesh* m) {
        if (m) meshes_.push_back(m);
        return m;
    }
    // Fills a mesh of `fvf` with position-first vertices given as floats, and 16-bit indices.
    Mesh* makeMesh(DWORD fvf, const std::vector<float>& vertices, const std::vector<uint16_t>& indices,
                   const std::vector<DWORD>& attributes = {}) {
        // The face count is the index count / 3, and the vertex count is the float count divided
        // by the floats per vertex of the FVF.
        const uint32_t floats = fvfFloats(fvf);
        Mesh* m = keep(Mesh::createFvf(uint32_t(indices.size() / 3), uint32_t(vertices.size() / floats), 0,
                                       fvf, device));
        EXPECT_NE(m, nullptr);
        void* p = nullptr;
        m->LockVertexBuffer(0, &p);
        // Four bytes per float and two per index; the option value 0 leaves the mesh with 16-bit
        // indices.
        std::memcpy(p, vertices.data(), vertices.size() * 4);
        m->UnlockVertexBuffer();
        m->LockIndexBuffer(0, &p);
        std::memcpy(p, indices.data(), indices.size() * 2);
        m->UnlockIndexBuffer();
        DWORD* a = nullptr;
        m->LockAttributeBuffer(0, &a);
        // With no attributes given, the attribute buffer keeps whatever the mesh was created with.
        for (size_t i = 0; i < attributes.size(); ++i) a[i] = attributes[i];
        m->UnlockAttributeBuffer();
        return m;
    }
    // Takes the end of the furthest stream-0 element in the FVF's declaration. For XYZ | NORMAL
    // the normal starts at 12 and is 12 bytes long, giving 24 bytes and so 6 floats.
    static uint32_t fvfFloats(DWORD fvf) {
        std::vector<D3DVERTEXELEMENT9> d;
        declarationFromFvf(fvf, d);
        uint32_t bytes = 0;
        for (const auto& e : d)
            if (e.Stream == 0) bytes = std::max<uint32_t>(bytes, e.Offset + gfx::declTypeSize(e.Type));
        return bytes / 4;
    }
    std::vector<Mesh*> meshes_;
};

// Reads 12 bytes, three floats, at vertex v's stride plus offset. The buffer is locked read-only
// for each call.
Vector3 vectorAt(Mesh* m, uint32_t v, uint32_t offset) {
    Vector3 out;
    void* p = nullptr;
    m->LockVertexBuffer(D3DLOCK_READONLY, &p);
    std::memcpy(&out, static_cast<uint8_t*>(p) + size_t(v) * m->GetNumBytesPerVertex() + offset, 12);
    m->UnlockVertexBuffer();
    return out;
}

TEST_F(MeshTest, ComputedSphereNormalsMatchTheAnalyticOnes) {
    // A UV sphere without a seam: each ring's last column wraps to its first, the poles are single
    // vertices. Faces clockwise seen from outside.
    constexpr int kRings = 16, kColumns = 32;
    std::vector<float> vertices;
    // Each vertex has six floats, a position followed by a zeroed normal for computeNormals to
    // fill.
    auto add = [&](float x, float y, float z) { vertices.insert(vertices.end(), {x, y, z, 0, 0, 0}); };
    add(0, 1, 0);
    for (int r = 1; r < kRings; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // theta runs from the top pole down, with rings 1 to 15 lying between the poles; phi
            // goes round the ring.
            const float theta = float(M_PI) * r / kRings, phi = 2 * float(M_PI) * c / kColumns;
            add(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        }
    add(0, -1, 0);
    // The vertices are 1 + 15 * 32 + 1 = 482 in all, so the bottom pole is index 481.
    const uint16_t bottom = uint16_t(vertices.size() / 6 - 1);
    // c % kColumns maps column 32 back to column 0, so the seam shares its vertices rather than
    // duplicating them.
    auto ring = [](int r, int c) { return uint16_t(1 + (r - 1) * kColumns + (c % kColumns)); };
    std::vector<uint16_t> indices;
    for (int c = 0; c < kColumns; ++c) {
        // The top cap is a fan from pole 0 to the first ring.
        indices.insert(indices.end(), {0, ring(1, c + 1), ring(1, c)});
        for (int r = 1; r + 1 < kRings; ++r) {
            indices.insert(indices.end(), {ring(r, c), ring(r, c + 1), ring(r + 1, c)});
            indices.insert(indices.end(), {ring(r + 1, c), ring(r, c + 1), ring(r + 1, c + 1)});
        }
        // The bottom cap joins the last ring to the bottom pole.
        indices.insert(indices.end(), {ring(kRings - 1, c), ring(kRings - 1, c + 1), bottom});
    }
    Mesh* sphere = makeMesh(D3DFVF_XYZ | D3DFVF_NORMAL, vertices, indices);
    ASSERT_EQ(computeNormals(sphere, nullptr), D3D_OK);
    for (uint32_t v = 0; v < sphere->GetNumVertices(); ++v) {
        const Vector3 n = vectorAt(sphere, v, 12), p = vectorAt(sphere, v, 0);
        EXPECT_NEAR(vec3Length(n), 1.0f, 1e-5f);
        // On a sphere the analytic normal is the position itself; a 32 x 16 tessellation is within 1°.
        EXPECT_GT(vec3Dot(n, p), std::cos(1.0f * float(M_PI) / 180)) << "vertex " << v;
    }
    // A layout without a normal is refused.
    Mesh* bare = makeMesh(D3DFVF_XYZ, {0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2});
    // With no normal element there is nothing to write, and the call fails.
    EXPECT_EQ(computeNormals(bare, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(MeshTest, TangentOfAUvMappedQuadPointsAlongU) {
    // Declaration A of the mesh loader: position, normal, texture coordinates, tangent.
    const D3DVERTEXELEMENT9 layout[] = {{0, 0, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, gfx::D3DDECLTYPE_FLOAT2, 0, gfx::D3DDECLUSAGE_TEXCOORD, 0},
                                        {0, 32, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_TANGENT, 0},
                                        {0, 44, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_BINORMAL, 0},
                                        gfx::kDeclarationEnd};
    struct Case {
        const char* what;
        float uAxis[3], vAxis[3];  // the directions in which u and v grow across the quad
    };
    // In each case the normal written below is u × v.
    for (const Case& c : {Case{"u along +x", {1, 0, 0}, {0, -1, 0}}, Case{"u along +y", {0, 1, 0}, {1, 0, 0}},
                          Case{"u along -x", {-1, 0, 0}, {0, 1, 0}}}) {
        SCOPED_TRACE(c.what);
        Mesh* quad = keep(Mesh::create(2, 4, D3DXMESH_MANAGED, layout, device));
        ASSERT_NE(quad, nullptr);
        // 56 bytes = 14 floats: position 3, normal 3, texture coordinates 2, tangent 3, binormal
        // 3.
        EXPECT_EQ(quad->GetNumBytesPerVertex(), 56u);
        void* p = nullptr;
        quad->LockVertexBuffer(0, &p);
        auto* f = static_cast<float*>(p);
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int v = 0; v < 4; ++v) {
            float* vertex = f + v * 14;
            // Corners lie 2 units along each axis, so uv (1, 1) sits at 2u + 2v.
            for (int k = 0; k < 3; ++k) vertex[k] = uv[v][0] * 2 * c.uAxis[k] + uv[v][1] * 2 * c.vAxis[k];
            const Vector3 n =
                vec3Cross({c.uAxis[0], c.uAxis[1], c.uAxis[2]}, {c.vAxis[0], c.vAxis[1], c.vAxis[2]});
            vertex[3] = n.x, vertex[4] = n.y, vertex[5] = n.z;
            vertex[6] = uv[v][0], vertex[7] = uv[v][1];
        }
        quad->UnlockVertexBuffer();
        quad->LockIndexBuffer(0, &p);
        // Two triangles sharing the edge between vertices 1 and 2.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(p, indices, sizeof indices);
        quad->UnlockIndexBuffer();
        // The loop below expects the tangent written at offset 32 to equal the u direction and the
        // binormal at offset 44 to equal the v direction.
        ASSERT_EQ(computeTangent(quad, 0, 0, 0, 1, nullptr), D3D_OK);
        for (uint32_t v = 0; v < 4; ++v) {
            const Vector3 t = vectorAt(quad, v, 32), b = vectorAt(quad, v, 44);
            EXPECT_NEAR(t.x, c.uAxis[0], 1e-5f);
            EXPECT_NEAR(t.y, c.uAxis[1], 1e-5f);
            EXPECT_NEAR(t.z, c.uAxis[2], 1e-5f);
            EXPECT_NEAR(b.x, c.vAxis[0], 1e-5f);
            // The binormal's z is not checked.
            EXPECT_NEAR(b.y, c.vAxis[1], 1e-5f);
        }
    }
}

TEST_F(MeshTest, TeapotHasTheClassicShapeSizeAndOutwardClockwiseFaces) {
    Mesh* teapot = keep(createTeapot(device));
    ASSERT_NE(teapot, nullptr);
    EXPECT_EQ(teapot->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    EXPECT_EQ(teapot->GetNumFaces(), 2256u);
    // The bounding box starts inverted so that the first vertex sets it.
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (uint32_t v = 0; v < teapot->GetNumVertices(); ++v) {
        const Vector3 p = vectorAt(teapot, v, 0);
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        EXPECT_NEAR(vec3Length(vectorAt(teapot, v, 12)), 1.0f, 1e-4f);
    }
    // Newell's control points halved: the handle's back at x = -3, the knob's top at 3.15 over a bottom at
    // 0, the body 2 in radius. The spout's lip lies between its last row (3.2 .. 3.3) and the control
    // point beyond it (3.525), which the surface does not reach.
    EXPECT_NEAR(low.x, -1.5f, 0.01f);
    EXPECT_GT(high.x, 1.65f);
    EXPECT_LT(high.x, 1.7625f);
    EXPECT_NEAR(low.y, -0.75f, 1e-4f);
    EXPECT_NEAR(high.y, 0.825f, 1e-4f);
    // The body radius 2, halved, is 1.
    EXPECT_NEAR(low.z, -1.0f, 1e-3f);
    EXPECT_NEAR(high.z, 1.0f, 1e-3f);
    // Every face is clockwise seen from the side its normals point to, and on the belly of the pot
    // (away from handle, spout, lid and bottom) the normals point away from the axis.
    int belly = 0;
    for (uint32_t f = 0; f < teapot->GetNumFaces(); ++f) {
        Vector3 p[3], n{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            // index() reads the mesh's index buffer, so face f uses entries 3f to 3f + 2.
            const uint32_t v = teapot->index(f * 3 + uint32_t(k));
            p[k] = vectorAt(teapot, v, 0);
            const Vector3 vn = vectorAt(teapot, v, 12);
            n = {n.x + vn.x, n.y + vn.y, n.z + vn.z};
        }
        // The face normal comes from the cross product of two edges. A positive dot product with
        // the summed vertex normals means the winding agrees with the side the normals face.
        const Vector3 face = vec3Cross({p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z},
                                       {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z});
        ASSERT_GT(vec3Dot(face, n), 0.0f) << "face " << f;
        // Only faces near mid-height with |x| < 0.8 count; the handle and spout reach past that
        // along x.
        if (std::fabs(p[0].y) < 0.3f && std::fabs(p[0].x) < 0.8f) {
            // The radial direction from the y axis, so a positive dot product means the face looks
            // outward.
            EXPECT_GT(vec3Dot(face, {p[0].x, 0, p[0].z}), 0.0f) << "face " << f;
            ++belly;
        }
    }
    // Requires enough belly faces that the outward check is not vacuous.
    EXPECT_GT(belly, 100);
}

TEST_F(MeshTest, DrawSubsetDrawsOnlyThatMaterialsFaces) {
    // Two quads covering the left and right halves of clip space, materials 0 and 1, faces interleaved
    // so the load-time sort has work to do.
    Mesh* mesh = makeMesh(D3DFVF_XYZ, {-1, -1, 0.5f, 0, -1, 0.5f, -1, 1, 0.5f, 0, 1, 0.5f,  //
                                       0,  -1, 0.5f, 1, -1, 0.5f, 0,  1, 0.5f, 1, 1, 0.5f},
                          {0, 2, 1, 4, 6, 5, 1, 2, 3, 5, 6, 7}, {0, 1, 0, 1});
    // The sort groups faces by material, so material 1's faces, 1 and 3, become faces 2 and 3. The
    // table's second range then starts at face 2 and uses vertices 4 to 7.
    mesh->sortByAttribute();
    DWORD size = 0;
    // Called first with a null table to learn how many ranges there are.
    mesh->GetAttributeTable(nullptr, &size);
    ASSERT_EQ(size, 2u);
    std::vector<D3DXATTRIBUTERANGE> table(size);
    mesh->GetAttributeTable(table.data(), &size);
    EXPECT_EQ(table[1].AttribId, 1u);
    EXPECT_EQ(table[1].FaceStart, 2u);
    EXPECT_EQ(table[1].VertexStart, 4u);
    EXPECT_EQ(table[1].VertexCount, 4u);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1, 0);
    device->BeginScene();
    ASSERT_EQ(mesh->DrawSubset(1), D3D_OK);
    EXPECT_EQ(mesh->DrawSubset(7), D3D_OK);  // no such subset: nothing
    device->EndScene();
    const auto image = pixels();
    // Checks every 5th row and 3rd column: the right half holds subset 1 in white, and the left
    // half stays at the clear colour.
    for (int y = 0; y < height_; y += 5)
        for (int x = 0; x < width_; x += 3)
            ASSERT_EQ(at(image, x, y), x >= width_ / 2 ? 0xffffffffu : 0xff000000u) << x << "," << y;
}

TEST_F(MeshTest, LoadedCubeClonesToTheTangentLayout) {
    DP_REQUIRE_CORPUS_FILE("x/test_cube_binary.x");
    const auto bytes = test::readCorpusFile("x/test_cube_binary.x");
    std::vector<xfile::Material> materials;
    DWORD count = 0;
    std::string error;
    Mesh* cube = keep(loadMeshFromXInMemory(bytes.data(), bytes.size(), D3DXMESH_SYSTEMMEM, device,
                                            &materials, &count, error));
    ASSERT_NE(cube, nullptr) << error;
    // 24 vertices and 12 faces: four corners and two triangles per side of the cube.
    EXPECT_EQ(cube->GetNumVertices(), 24u);
    EXPECT_EQ(cube->GetNumFaces(), 12u);
    EXPECT_EQ(cube->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    EXPECT_EQ(count, 1u);
    // 12 + 12 + 8 + 12 = 44 bytes per vertex.
    const D3DVERTEXELEMENT9 a[] = {{0, 0, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_POSITION, 0},
                                   {0, 12, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_NORMAL, 0},
                                   {0, 24, gfx::D3DDECLTYPE_FLOAT2, 0, gfx::D3DDECLUSAGE_TEXCOORD, 0},
                                   {0, 32, gfx::D3DDECLTYPE_FLOAT3, 0, gfx::D3DDECLUSAGE_TANGENT, 0},
                                   gfx::kDeclarationEnd};
    Mesh* clone = nullptr;
    ASSERT_EQ(cube->CloneMesh(D3DXMESH_MANAGED, a, device, &clone), D3D_OK);
    keep(clone);
    EXPECT_EQ(clone->GetNumBytesPerVertex(), 44u);
    EXPECT_EQ(clone->GetFVF(), 0u);  // a tangent is beyond what an FVF describes
    for (uint32_t v = 0; v < 24; ++v) {
        const Vector3 p = vectorAt(cube, v, 0), q = vectorAt(clone, v, 0);
        EXPECT_EQ(p.x, q.x);
        EXPECT_EQ(vectorAt(cube, v, 12).y, vectorAt(clone, v, 12).y);
    }
    // 36 indices for 12 faces; the clone keeps them in the same order.
    for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(clone->index(i), cube->index(i));
    EXPECT_EQ(computeTangent(clone, 0, 0, 0, 1, nullptr), D3D_OK);
    EXPECT_EQ(computeTangent(cube, 0, 0, 0, 1, nullptr), D3DERR_INVALIDCALL);  // no tangent element

    // The text mesh has three vertices, but its one face names vertex 7, and the error must say
    // so.
    const char damaged[] = "xof 0303txt 0032 Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }";
    error.clear();
    // sizeof counts the terminating NUL, which is not part of the file.
    EXPECT_EQ(loadMeshFromXInMemory(damaged, sizeof damaged - 1, 0, device, nullptr, nullptr, error),
              nullptr);
    EXPECT_NE(error.find("uses vertex 7 of 3"), std::string::npos) << error;
}

}  // namespace
}  // namespace dx
