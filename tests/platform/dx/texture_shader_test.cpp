// Texture shaders fill every level of a texture with the function evaluated at each texel centre; the
// expected texels are the same formula computed here on the CPU.

#include <gtest/gtest.h>

#include <cmath>

#include "../gfx/device_fixture.h"
#include "platform/dx/shader_cache.h"
#include "platform/dx/texture_shader.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"

namespace {

using gfx::testing::DeviceTest;

// Gradient is the only function the fill evaluates. The expected alpha of 4/w follows from
// texelSize.x being one over the level's width and Scale keeping its initial 4.0. The matrix and
// ObjectVS sit beside it without being called by it.
constexpr const char* kShaderFile = R"(
// A texture shader of the era beside an effect's other code: position and texel size in, colour out,
// with a parameter at its initial value.
float4x4 WorldViewProjection;
float Scale = 4.0;
float4 ObjectVS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }

float4 Gradient(float3 pos : POSITION, float3 texelSize : PSIZE) : COLOR
{
    return float4(pos.x, pos.y, pos.x * pos.y, texelSize.x * Scale);
}
)";

class TextureShaderTest : public DeviceTest {
protected:
    // Level `level` of `texture` as 0xAARRGGBB rows.
    std::vector<uint32_t> level(gfx::Texture& texture, uint32_t level) {
        // The level becomes the device's render target so that the fixture's pixels() reads it
        // back; this leaves the device targeting that level afterwards.
        gfx::Surface* surface = nullptr;
        EXPECT_EQ(texture.GetSurfaceLevel(level, &surface), D3D_OK);
        EXPECT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
        // The local reference is dropped once the surface is set as target, since the device holds
        // its own reference for as long as it is bound.
        surface->Release();
        return pixels();
    }
    dx::ShaderCache cache{"-"};
};

uint32_t channel(float value) {
    return uint32_t(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
}

TEST_F(TextureShaderTest, EveryLevelHoldsTheFunctionAtItsTexelCentres) {
    gfx::Texture* texture = nullptr;
    // A level count of 0 asks for the full chain. For 16x8 that is 16x8, 8x4, 4x2, 2x1 and 1x1,
    // which is five levels.
    ASSERT_EQ(device->CreateTexture(16, 8, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &texture, nullptr),
              D3D_OK);
    std::vector<std::string> errors;
    gfx::Surface* before = nullptr;
    // The target is captured before the fill so the check after it can tell whether the fill
    // restored it.
    device->GetRenderTarget(0, &before);
    ASSERT_TRUE(dx::fillTextureWithShader(*device, *texture, kShaderFile, "gradient.fx", "Gradient", {},
                                          &cache, errors))
        << (errors.empty() ? "" : errors[0]);
    // The device's target is the one it had before the fill.
    gfx::Surface* after = nullptr;
    device->GetRenderTarget(0, &after);
    EXPECT_EQ(before, after);
    before->Release();
    after->Release();

    for (uint32_t l = 0; l < texture->GetLevelCount(); ++l) {
        // Each level halves both sides, never below 1. At level 4, 16>>4 is 1 and 8>>4 is 0, which
        // clamps to 1.
        const uint32_t w = std::max(16u >> l, 1u), h = std::max(8u >> l, 1u);
        const auto image = level(*texture, l);
        ASSERT_EQ(image.size(), size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // These are texel centres, not corners. At w=16, x=0 gives u=0.03125 and x=15
                // gives 0.96875.
                const float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
                const uint32_t got = image[size_t(y) * w + x];
                const uint32_t expected[4] = {channel(u), channel(v), channel(u * v),
                                              channel(4.0f / float(w))};
                // A8R8G8B8 is unpacked with red in bits 16–23, green in 8–15, blue in 0–7 and
                // alpha in the top byte, matching the order of expected.
                const uint32_t actual[4] = {(got >> 16) & 0xff, (got >> 8) & 0xff, got & 0xff, got >> 24};
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(double(actual[c]), double(expected[c]), 1.0)
                        << "level " << l << " texel " << x << "," << y << " channel " << c;
            }
    }
    texture->Release();
}

TEST_F(TextureShaderTest, AFunctionThatDoesNotCompileNamesTheFileAndLine) {
    gfx::Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                    &texture, nullptr),
              D3D_OK);
    std::vector<std::string> errors;
    const char* broken = "float4 Bad(float3 p : POSITION) : COLOR\n{\n    return missing(p);\n}\n";
    EXPECT_FALSE(dx::fillTextureWithShader(*device, *texture, broken, "bad.fx", "Bad", {}, &cache, errors));
    std::string all;
    for (const auto& e : errors) all += e;
    EXPECT_NE(all.find("FX: [bad.fx] line 3"), std::string::npos) << all;
    errors.clear();
    EXPECT_FALSE(dx::fillTextureWithShader(*device, *texture, kShaderFile, "gradient.fx", "NoSuchFunction",
                                           {}, &cache, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("NoSuchFunction"), std::string::npos) << errors[0];
    texture->Release();
}

}  // namespace
