// The vertex buffer shapes as the device receives them, and their pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "meshes_fixture.h"
#include "platform/gfx/texture.h"
#include "render/meshes/vertex_buffer_data.h"

namespace render::testing {
namespace {

using VertexBufferScriptTest = MeshesApiTest;

TEST(VertexBufferShapes, PlaneCubeAndAxisHoldWhatTheyShould) {
    const auto plane = meshPlaneVertices(4, 4, {});
    ASSERT_EQ(plane.size(), size_t(10 * 4));
    float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
    for (const LitVertex& v : plane) {
        lowX = std::min(lowX, v.x), highX = std::max(highX, v.x), lowY = std::min(lowY, v.y),
        highY = std::max(highY, v.y);
        EXPECT_FLOAT_EQ(v.nz, 1.0f);  // a flat grid faces +z, the last pair of each row included
        EXPECT_EQ(v.u, v.x);
    }
    EXPECT_EQ(lowX, 0.0f);
    EXPECT_EQ(highX, 1.0f);
    EXPECT_EQ(lowY, 0.0f);
    EXPECT_EQ(highY, 1.0f);
    // An offset moves its grid point; the deformed normals follow the neighbours.
    std::vector<float> offsets(5 * 5 * 3, 0.0f);
    offsets[(1 * 5 + 1) * 3 + 2] = 4.0f;  // point (1, 1) raised by 4 / rows
    const auto bumped = meshPlaneVertices(4, 4, offsets);
    EXPECT_FLOAT_EQ(bumped[3].z, 1.0f);  // row 0's pair at column 1, its second vertex is (1, 1)
    EXPECT_LT(bumped[1].nz, 1.0f);       // (0, 1) looks across to (1, 1)

    const auto cube = texturedCubeVertices();
    ASSERT_EQ(cube.size(), 24u);
    for (size_t i = 0; i < cube.size(); ++i) {
        for (float c : {cube[i].x, cube[i].y, cube[i].z}) EXPECT_TRUE(c == 0.0f || c == 1.0f);
        // Outward: the normal points from the cube's centre to the face.
        EXPECT_GT((cube[i].x - 0.5f) * cube[i].nx + (cube[i].y - 0.5f) * cube[i].ny +
                      (cube[i].z - 0.5f) * cube[i].nz,
                  0.0f);
    }
    EXPECT_EQ(cube[1].x, 1.0f);  // face z = 0, corner (p 1, q 0)
    EXPECT_EQ(cube[1].z, 0.0f);
    EXPECT_EQ(axisVertices()[0].color, 0xff0000ffu);
}

TEST_F(VertexBufferScriptTest, BatchesAndTexturesReachTheDeviceAsDescribed) {
    gfx::Texture* texture = gfx::Texture::create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    device->SetTexture(0, texture);
    run(R"(
        vertexBuffer plane = createMeshPlane(4, 4);
        plane.draw();
        vertexBuffer cube = createTexturedCube();
        cube.drawSubset(2);
        vertexBuffer axis = createAxis();
        axis.draw();
    )");
    ASSERT_EQ(draws.size(), 6u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(draws[i].type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(draws[i].primitiveCount, 8u);
        EXPECT_EQ(draws[i].start, uint32_t(i * 10));
        EXPECT_EQ(draws[i].fvf, 0x152u);
        EXPECT_EQ(draws[i].texture0, reinterpret_cast<uintptr_t>(texture));
    }
    EXPECT_EQ(draws[4].start, 8u);  // the cube's third face
    EXPECT_EQ(draws[5].type, D3DPT_LINELIST);
    EXPECT_EQ(draws[5].texture0, 0u);  // the axis is drawn untextured ...
    gfx::BaseTexture* after = nullptr;
    device->GetTexture(0, &after);
    EXPECT_EQ(after, texture);  // ... and the texture is put back
    after->Release();
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(VertexBufferScriptTest, ScreenQuadAndCameraFacingQuadCoverTheirRectangles) {
    // A camera 5 units before the origin looking along +z with a 90° vertical field of view.
    const int W = 32, H = 24;
    const float aspect = float(W) / H;
    const float fov = 3.14159265f / 2;
    device->SetRenderState(D3DRS_LIGHTING, 0);  // the quad's white vertices as they are
    const std::string log = run(R"(
        setCameraPos(vector3(0, 0, -5));
        setCameraTarget(vector3(0, 0, 0));
        setCameraUp(vector3(0, 1, 0));
        matrix4 p; p.perspective(1.5707963, 0, 1, 100); setProjectionMatrix(p);
        drawOp_noCull();
        vertexBuffer screen = createTexturedQuad2D(2, 3, 6, 4);
        vertexBuffer quad = createTexturedQuad();
        DXbeginScene();
        clearAllBuffers(color(0, 0, 0, 1));
        screen.draw();
        quad.draw2D(vector3(1, 0, 0), 2);
        DXendScene();
    )");
    (void)log;
    int width = 0, height = 0;
    const auto image = pixels(width, height);
    ASSERT_EQ(width, W);
    auto at = [&](int x, int y) { return image[size_t(y) * size_t(W) + size_t(x)]; };
    // The screen quad: pixels whose centres lie inside x 2..8, y 3..7.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 8 && y >= 3 && y < 7;
            if (inside) {
                EXPECT_EQ(at(x, y), 0xffffffffu) << x << "," << y;
            }
        }
    // The sprite: centre (1, 0, 0), half-size 2, seen from 5 away: x from -1 to 3, y from -2 to 2. In
    // normalised device coordinates x/(5·tan(fov/2)·aspect), y/(5·tan(fov/2)).
    const float t = std::tan(fov / 2);
    auto pixelX = [&](float x) { return (x / (5 * t * aspect) + 1) * W / 2; };
    auto pixelY = [&](float y) { return (1 - y / (5 * t)) * H / 2; };
    // Direct3D 9 puts pixel centres at whole coordinates: pixel i is covered when X0 <= i < X1.
    const int x0 = int(std::ceil(pixelX(-1))), x1 = int(std::ceil(pixelX(3)));
    const int y0 = int(std::ceil(pixelY(2))), y1 = int(std::ceil(pixelY(-2)));
    for (int y = 0; y < H; ++y)
        for (int x = 10; x < W; ++x) {
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            const bool edge = x == x0 - 1 || x == x1 || y == y0 - 1 || y == y1;
            if (edge) continue;  // rounding at the very border is the rasterizer's
            EXPECT_EQ(at(x, y), inside ? 0xffffffffu : 0xff000000u) << x << "," << y;
        }
}

}  // namespace
}  // namespace render::testing
