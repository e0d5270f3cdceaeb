#pragma once
// Scripted texture tests: the rendering API with a 32 x 24 headless device whose size is also the
// engine's screen size, scenes compiled by name, and two drawing probes for scene functions:
//   "void drawBox()"       the inside of a box of half-size 10 around the origin in world space, each wall
//                          split in two halves of different colours (boxColour below), unlit;
//   "void drawQuadAt(int,int,int,int,uint)"  a pre-transformed quad covering pixels [x0, x1) x [y0, y1).

#include <cstring>
#include <string>
#include <vector>

#include "../render_fixture.h"
#include "platform/gfx/device.h"
#include "render/render_api.h"

namespace render::testing {

// The colour of one half of a wall: walls +x, -x, +y, -y, +z, -z (0-5); half 0 is where the wall's
// second axis coordinate is positive (y for the x and z walls, z for the y walls), half 1 the rest.
inline uint32_t boxColour(int wall, int half) {
    static const uint32_t kWalls[6] = {0xff0000u, 0x00ff00u, 0x0000ffu, 0xffff00u, 0x00ffffu, 0xff00ffu};
    const uint32_t rgb = kWalls[wall];
    return 0xff000000u | (half ? rgb & 0x808080u : rgb);
}

inline void drawBox() {
    struct Vertex {
        float x, y, z;
        uint32_t colour;
    };
    gfx::Device* device = engine.device;
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, nullptr);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const float s = 10;
    for (int wall = 0; wall < 6; ++wall) {
        const int axis = wall / 2;             // 0 x, 1 y, 2 z
        const float at = wall % 2 ? -s : s;    // the wall's plane
        const int second = axis == 1 ? 2 : 1;  // the axis that splits it
        const int third = 3 - axis - second;
        for (int half = 0; half < 2; ++half) {
            const float lo = half ? -s : 0, hi = half ? 0 : s;
            Vertex quad[4];
            const float corners[4][2] = {{lo, -s}, {hi, -s}, {lo, s}, {hi, s}};
            for (int i = 0; i < 4; ++i) {
                float p[3];
                p[axis] = at;
                p[second] = corners[i][0];
                p[third] = corners[i][1];
                quad[i] = {p[0], p[1], p[2], boxColour(wall, half)};
            }
            device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        }
    }
}

inline void drawQuadAt(int x0, int y0, int x1, int y1, uint32_t colour) {
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
    };
    const Vertex quad[4] = {{x0 - 0.5f, y0 - 0.5f, 0, 1, colour},
                            {x1 - 0.5f, y0 - 0.5f, 0, 1, colour},
                            {x0 - 0.5f, y1 - 0.5f, 0, 1, colour},
                            {x1 - 0.5f, y1 - 0.5f, 0, 1, colour}};
    engine.device->SetTexture(0, nullptr);
    engine.device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    engine.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
}

inline void registerProbes(script::Registrar& r) {
    test::registerRecordFunction(r);
    r.function("void drawBox()", asFUNCTION(drawBox));
    r.function("void drawQuadAt(int,int,int,int,uint)", asFUNCTION(drawQuadAt));
}

class TextureApiTest : public RenderApiTest {
protected:
    static void SetUpTestSuite() {
        RenderApiTest::SetUpTestSuite();
        script::installRegistration(script::ApiStep::UtilityLibrary, registerProbes);
    }
    void SetUp() override {
        RenderApiTest::SetUp();
        savedWidth_ = engine.screenWidth;
        savedHeight_ = engine.screenHeight;
        engine.screenWidth = 32;
        engine.screenHeight = 24;
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, 0);
    }
    void TearDown() override {
        engine.screenWidth = savedWidth_;
        engine.screenHeight = savedHeight_;
        renderState.textures = TextureState{};
        if (device) device->SetTexture(0, nullptr);
        RenderApiTest::TearDown();
    }

    // Compiles `source` as the scriplet of scene `name`, whose functions other scripts render by name.
    void scene(const std::string& name, const std::string& source) {
        std::string error;
        ASSERT_TRUE(host->compile(name, source + "\nvoid render(float t) {}\n", error)) << error;
    }

    // Render target 0 as 0xAARRGGBB, row 0 at the top.
    std::vector<uint32_t> pixels(int& width) {
        std::vector<uint8_t> rgba;
        int height = 0;
        EXPECT_TRUE(device->readRenderTarget(rgba, width, height));
        std::vector<uint32_t> out(rgba.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 |
                     uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
        return out;
    }

    // Level 0 of a 32-bit texture, row 0 first.
    static std::vector<uint32_t> texels(gfx::Texture* texture) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        std::vector<uint32_t> out(size_t(desc.Width) * desc.Height);
        gfx::D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&out[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        texture->UnlockRect(0);
        return out;
    }
    static void setTexels(gfx::Texture* texture, const std::vector<uint32_t>& argb) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        gfx::D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &argb[size_t(y) * desc.Width],
                        desc.Width * 4);
        texture->UnlockRect(0);
    }

    int32_t savedWidth_ = 0, savedHeight_ = 0;
};

}  // namespace render::testing
