// Rendering scene functions into textures, surfaces and cube faces, seen through the pixels.

#include <cmath>

#include "texture_fixture.h"

namespace render::testing {
namespace {

uint32_t at(const std::vector<uint32_t>& image, int width, int x, int y) {
    return image[size_t(y) * width + x];
}

// renderToTexture(s, f) clears to transparent black, a colour with alpha -1 skips the clear, and what the
// scene function draws lands upright: its quad over rows 0-1 is in rows 0-1 of level 0. The render
// target and viewport are the screen's again afterwards.
TEST_F(TextureApiTest, RenderToTextureClearsDrawsUprightAndRestoresTheTarget) {
    scene("painter", R"(
        void topRows() { drawQuadAt(0, 0, 4, 2, 0xffff0000); }
        void nothing() {}
    )");
    run(R"(
        texture tex = createRenderTarget(4, 4);
        setSharedTexture("t", tex);
        tex.renderToTexture("painter", "topRows");
    )");
    gfx::Texture* texture = renderState.textures.sharedTextures["t"].get();
    ASSERT_NE(texture, nullptr);
    auto level = texels(texture);
    EXPECT_EQ(level[0], 0xffff0000u);
    EXPECT_EQ(level[1 * 4 + 3], 0xffff0000u);
    EXPECT_EQ(level[2 * 4], 0x00000000u);  // cleared to (0, 0, 0, 0)

    setTexels(texture, std::vector<uint32_t>(16, 0xff123456u));
    run(R"(
        texture tex = getSharedTexture("t");
        tex.renderToTexture("painter", "nothing", color(1, 0, 0, -1));
    )");
    EXPECT_EQ(texels(texture)[15], 0xff123456u) << "a negative alpha skips the clear";
    run(R"(
        texture tex = getSharedTexture("t");
        tex.renderToTexture("painter", "nothing", color(0, 0, 1, 0.5));
    )");
    EXPECT_EQ(texels(texture)[15], 0x7f0000ffu);  // 0.5 x 255 truncated

    gfx::Surface* target = nullptr;
    device->GetRenderTarget(0, &target);
    EXPECT_EQ(target->desc().Width, 32u);
    target->Release();
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 32u);
}

// renderToSurface clears to the colour made opaque; copyToTexture brings the surface into a texture.
TEST_F(TextureApiTest, RenderToSurfaceClearsOpaqueAndCopiesToATexture) {
    scene("painter", R"(
        void corner() { drawQuadAt(0, 0, 1, 1, 0xff00ff00); }
    )");
    run(R"(
        surface s = createSurfaceRenderTarget(4, 4);
        texture tex = createRenderTarget(4, 4);
        setSharedTexture("t", tex);
        s.renderToSurface("painter", "corner");
        s.copyToTexture(tex);
    )");
    const auto level = texels(renderState.textures.sharedTextures["t"].get());
    EXPECT_EQ(level[0], 0xff00ff00u);
    EXPECT_EQ(level[5], 0xff000000u);  // (0, 0, 0, 0) made opaque
}

// The six faces rendered from the centre of a box whose walls are split into two coloured halves, then
// sampled along directions: each direction must show the wall half Direct3D's cube addressing puts there.
// A face looks along its axis with the listed up vector, so a direction's wall and half follow from the
// direction alone: the major axis names the wall, the sign of the splitting coordinate the half.
TEST_F(TextureApiTest, CubeRenderedFromAPositionSamplesAsDirect3DMapsFaces) {
    scene("room", "void walls() { drawBox(); }");
    run(R"(
        cubeTexture c = createCubeTexture(16);
        setSharedCubeTexture("c", c);
        c.renderToFromPosition(vector3(0, 0, 0), 1.0, "room", "walls");
    )");
    gfx::CubeTexture* cube = renderState.textures.sharedCubeTextures["c"].get();
    ASSERT_NE(cube, nullptr);
    // The projection is the 90-degree one of the faces, also in the camera record.
    EXPECT_NEAR(renderState.camera.projection.m[0][0], 1.0f, 1e-5f);
    // LH perspective: _33 = far / (far - near) with near 1.0 x 0.5 and far 1.0 x 100.
    EXPECT_NEAR(renderState.camera.projection.m[2][2], 100.0f / (100.0f - 0.5f), 1e-5f);

    struct Direction {
        float x, y, z;
    };
    const Direction directions[] = {{1, 0.4f, 0.1f}, {1, -0.4f, 0.1f}, {-1, 0.4f, 0.1f}, {-1, -0.4f, -0.1f},
                                    {0.1f, 1, 0.4f}, {0.1f, 1, -0.4f}, {0.1f, -1, 0.4f}, {-0.1f, -1, -0.4f},
                                    {0.1f, 0.4f, 1}, {0.1f, -0.4f, 1}, {0.1f, 0.4f, -1}, {-0.1f, -0.4f, -1}};
    device->SetTexture(0, cube);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
    for (size_t i = 0; i < std::size(directions); ++i) {
        const Direction& d = directions[i];
        struct Vertex {
            float x, y, z, rhw, u, v, w;
        };
        const float px = float(i) - 0.5f;
        const Vertex quad[4] = {{px, -0.5f, 0, 1, d.x, d.y, d.z},
                                {px + 1, -0.5f, 0, 1, d.x, d.y, d.z},
                                {px, 0.5f, 0, 1, d.x, d.y, d.z},
                                {px + 1, 0.5f, 0, 1, d.x, d.y, d.z}};
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    }
    int width = 0;
    const auto image = pixels(width);
    for (size_t i = 0; i < std::size(directions); ++i) {
        const Direction& d = directions[i];
        const float c[3] = {d.x, d.y, d.z};
        int axis = 0;
        for (int k = 1; k < 3; ++k)
            if (std::fabs(c[k]) > std::fabs(c[axis])) axis = k;
        const int wall = axis * 2 + (c[axis] < 0 ? 1 : 0);
        const int second = axis == 1 ? 2 : 1;
        const int half = c[second] > 0 ? 0 : 1;
        EXPECT_EQ(at(image, width, int(i), 0) & 0xffffffu, boxColour(wall, half) & 0xffffffu)
            << "direction " << d.x << "," << d.y << "," << d.z;
    }
    device->SetTexture(0, nullptr);
}

// An empty cube handle still sets the faces' projection (and the camera's), and draws nothing.
TEST_F(TextureApiTest, RenderToFromPositionOnAnEmptyHandleSetsOnlyTheProjection) {
    scene("room", "void walls() { record(\"drawn\"); }");
    const std::string log = run(R"(
        cubeTexture c;
        c.renderToFromPosition(vector3(0, 0, 0), 2.0, "room", "walls");
    )");
    EXPECT_EQ(log, "");
    EXPECT_NEAR(transform(D3DTS_PROJECTION).m[0][0], 1.0f, 1e-5f);
}

}  // namespace
}  // namespace render::testing
