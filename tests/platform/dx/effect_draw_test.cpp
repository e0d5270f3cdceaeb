// Effects drawn on the headless device. Every expected pixel is worked out here from Direct3D's rules
// (row-vector transforms, clip space to pixels with centres on whole numbers, the state's meaning), not
// from the device's code.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../gfx/device_fixture.h"
#include "platform/dx/effect.h"
#include "platform/dx/shader_cache.h"
#include "platform/gfx/cube_texture.h"
#include "platform/gfx/volume_texture.h"

namespace {

using gfx::testing::DeviceTest;

struct XyzVertex {
    float x, y, z;
};

// Skinned vertex: position and four byte-sized bone indices in the last beta.
struct SkinVertex {
    float x, y, z;
    uint8_t bones[4];
};

D3DMATRIX identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

class EffectDrawTest : public DeviceTest {
protected:
    std::unique_ptr<dx::Effect> load(const std::string& text) {
        std::vector<std::string> errors;
        auto effect = dx::Effect::create(*device, text, "test.fx", {}, &cache, errors);
        std::string all;
        for (const auto& e : errors) all += e + "\n";
        EXPECT_TRUE(effect) << all;
        return effect;
    }

    // Which pixels a rectangle in Direct3D pixel coordinates covers: those whose centre (x, y) lies inside,
    // left and top edges included.
    static bool covers(float x0, float y0, float x1, float y1, int x, int y) {
        return x >= x0 && x < x1 && y >= y0 && y < y1;
    }
    // Normalized device coordinates to Direct3D pixel coordinates on the 64 x 48 back buffer.
    static float pixelX(float ndc) { return (ndc + 1.0f) * 0.5f * kWidth; }
    static float pixelY(float ndc) { return (1.0f - ndc) * 0.5f * kHeight; }

    void drawXyzQuad(float x0, float y0, float x1, float y1) {
        // Clockwise on screen in Direct3D's view (y up in clip space), so the default culling keeps it.
        const XyzVertex quad[4] = {{x0, y1, 0.5f}, {x1, y1, 0.5f}, {x0, y0, 0.5f}, {x1, y0, 0.5f}};
        device->SetFVF(D3DFVF_XYZ);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(XyzVertex)), D3D_OK)
            << device->lastDrawError();
    }

    dx::ShaderCache cache{"-"};
};

constexpr const char* kTransformEffect = R"(
float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float4 Tint < string UIName = "Tint"; > = {0.0, 1.0, 0.0, 1.0};

struct VS_OUTPUT { float4 Position : POSITION; float4 Diffuse : COLOR0; };

VS_OUTPUT TransformVS(float4 pos : POSITION)
{
    VS_OUTPUT o;
    o.Position = mul(pos, WorldViewProjection);
    o.Diffuse = Tint;
    return o;
}

float4 PlainPS(float4 c : COLOR0) : COLOR { return c; }

technique Plain
{
    pass P0
    {
        VertexShader = compile vs_2_0 TransformVS();
        PixelShader = compile ps_2_0 PlainPS();
    }
}
)";

TEST_F(EffectDrawTest, QuadThroughWorldViewProjectionLandsOnComputedPixels) {
    auto effect = load(kTransformEffect);
    ASSERT_TRUE(effect);
    // Object quad of half-size 0.25, scaled by 0.5 and moved so its edges fall between pixel centres.
    const float tx = 0.265625f, ty = 0.4791667f;
    D3DMATRIX wvp = identity();
    wvp.m[0][0] = wvp.m[1][1] = 0.5f;
    wvp.m[3][0] = tx;
    wvp.m[3][1] = ty;
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterBySemantic(dx::kNoHandle, "WorldViewProjection"), wvp),
              D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(passes, 1u);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    drawXyzQuad(-0.25f, -0.25f, 0.25f, 0.25f);
    effect->EndPass();
    effect->End();

    const float x0 = pixelX(-0.125f + tx), x1 = pixelX(0.125f + tx);
    const float y0 = pixelY(0.125f + ty), y1 = pixelY(-0.125f + ty);
    const auto image = pixels();
    int inside = 0;
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const bool in = covers(x0, y0, x1, y1, x, y);
            inside += in;
            ASSERT_EQ(at(image, x, y), in ? 0xff00ff00u : 0xff000000u) << "pixel " << x << "," << y;
        }
    EXPECT_EQ(inside, 8 * 6);
}

constexpr const char* kSkinEffect = R"(
float4x3 Bones[3];
float4x4 ViewProjection;

struct VS_INPUT { float4 Pos : POSITION; float4 Indices : BLENDINDICES; };

float4 SkinVS(VS_INPUT In, uniform int NumBones) : POSITION
{
    int IndexArray[4] = (int[4])In.Indices;
    float3 p = mul(In.Pos, Bones[IndexArray[0]]);
    return mul(float4(p, 1.0), ViewProjection);
}

float4 WhitePS() : COLOR { return float4(1, 1, 1, 1); }

technique Skin
{
    pass P0
    {
        VertexShader = compile vs_1_1 SkinVS(1);
        PixelShader = compile ps_1_1 WhitePS();
    }
}
)";

TEST_F(EffectDrawTest, Float4x3BonePaletteMovesVerticesToTheComputedPlace) {
    auto effect = load(kSkinEffect);
    ASSERT_TRUE(effect);
    // Bone 2: a quarter turn about z, then a move by (tx, ty): (x, y) -> (-y + tx, x + ty).
    D3DMATRIX bones[3] = {identity(), identity(), identity()};
    bones[0].m[3][0] = -0.9f;  // the wrong bones would put the quad elsewhere
    bones[1].m[3][1] = -0.9f;
    const float tx = 0.3f, ty = -0.2f;
    bones[2] = identity();
    bones[2].m[0][0] = 0.0f;
    bones[2].m[0][1] = 1.0f;
    bones[2].m[1][0] = -1.0f;
    bones[2].m[1][1] = 0.0f;
    bones[2].m[3][0] = tx;
    bones[2].m[3][1] = ty;
    ASSERT_EQ(effect->SetMatrixArray(effect->GetParameterByName(dx::kNoHandle, "Bones"), bones, 3), D3D_OK);
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(dx::kNoHandle, "ViewProjection"), identity()),
              D3D_OK);

    // A rectangle 0.2 wide (x) and 0.1 tall (y) around (0.1, 0.05); the turn swaps its sides.
    const float ax = 0.0f, bx = 0.2f, ay = 0.0f, by = 0.1f;
    const SkinVertex quad[4] = {{ax, by, 0.5f, {2, 0, 0, 0}},
                                {bx, by, 0.5f, {2, 0, 0, 0}},
                                {ax, ay, 0.5f, {2, 0, 0, 0}},
                                {bx, ay, 0.5f, {2, 0, 0, 0}}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    device->SetFVF(D3DFVF_XYZB1 | D3DFVF_LASTBETA_UBYTE4);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SkinVertex)), D3D_OK)
        << device->lastDrawError();
    effect->EndPass();
    effect->End();

    // Turned: x' = -y + tx over [-by + tx, -ay + tx], y' = x + ty over [ax + ty, bx + ty].
    const float x0 = pixelX(-by + tx), x1 = pixelX(-ay + tx);
    const float y0 = pixelY(bx + ty), y1 = pixelY(ax + ty);
    const auto image = pixels();
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            // Pixels on an edge's centre line may go either way between rasterizers; skip them.
            const bool onEdge = std::fabs(x - x0) < 0.01f || std::fabs(x - x1) < 0.01f ||
                                std::fabs(y - y0) < 0.01f || std::fabs(y - y1) < 0.01f;
            if (onEdge) continue;
            ASSERT_EQ(at(image, x, y), covers(x0, y0, x1, y1, x, y) ? 0xffffffffu : 0xff000000u)
                << "pixel " << x << "," << y;
        }
}

// A pass with a vertex shader and the fixed-function pixel stages, setting cull mode, stage 0's
// operation and additive blending; End puts every one of them back.
constexpr const char* kStateEffect = R"(
float4x4 WorldViewProjection;

float4 PassVS(float4 pos : POSITION, out float4 color : COLOR0) : POSITION
{
    color = float4(1, 0, 0, 1);
    return mul(pos, WorldViewProjection);
}

technique States
{
    pass Add
    {
        VertexShader = compile vs_2_0 PassVS();
        PixelShader = NULL;
        CullMode = CW;
        ColorOp[0] = SelectArg1;
        ColorArg1[0] = TFactor;
        TextureFactor = 0xff0000c0;
        AlphaBlendEnable = true;
        SrcBlend = One;
        DestBlend = One;
    }
}
)";

TEST_F(EffectDrawTest, PassStatesShowInPixelsAndEndRestoresThem) {
    auto effect = load(kStateEffect);
    ASSERT_TRUE(effect);
    effect->SetMatrix(effect->GetParameterByName(dx::kNoHandle, "WorldViewProjection"), identity());
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff004000, 1.0f, 0);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // Left half: clockwise on screen, culled by CullMode = CW. Right half: counter-clockwise, drawn.
    drawXyzQuad(-1.0f, -1.0f, 0.0f, 1.0f);
    const XyzVertex ccw[4] = {
        {0.0f, -1.0f, 0.5f}, {1.0f, -1.0f, 0.5f}, {0.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.5f}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ccw, sizeof(XyzVertex)), D3D_OK)
        << device->lastDrawError();
    effect->EndPass();
    ASSERT_EQ(effect->End(), D3D_OK);

    auto image = pixels();
    // Culled half keeps the clear colour; the drawn half adds the texture factor (blue 0xc0) to it, and
    // the shader's red never shows because stage 0 selects the factor.
    EXPECT_EQ(at(image, 10, 20), 0xff004000u);
    EXPECT_EQ(at(image, 50, 20), 0xff0040c0u);

    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    gfx::VertexShader* vs = nullptr;
    device->GetVertexShader(&vs);
    EXPECT_EQ(vs, nullptr);

    // Drawn again after End: culling of counter-clockwise faces is back, so the clockwise left half shows,
    // in the fixed-function colour of vertices without diffuse (white), unblended.
    drawXyzQuad(-1.0f, -1.0f, 0.0f, 1.0f);
    image = pixels();
    EXPECT_EQ(at(image, 10, 20), 0xffffffffu);
}

TEST_F(EffectDrawTest, AnEffectReleasedBetweenBeginAndEndLeavesTheDeviceAlone) {
    auto effect = load(kStateEffect);
    ASSERT_TRUE(effect);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), D3D_OK);
    ASSERT_EQ(effect->BeginPass(0), D3D_OK);
    // The device goes first, as when a program ends with a script's pass still open; releasing the effect
    // afterwards must not reach for it (the sanitizer build would see it).
    device->Release();
    device = nullptr;
    effect.reset();
}

TEST_F(EffectDrawTest, ParameterChangedBetweenDrawsReachesTheShaderThroughCommitChanges) {
    auto effect = load(kTransformEffect);
    ASSERT_TRUE(effect);
    effect->SetMatrix(effect->GetParameterByName(dx::kNoHandle, "WorldViewProjection"), identity());
    const dx::EffectHandle tint = effect->GetParameterByName(dx::kNoHandle, "Tint");
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    drawXyzQuad(-1.0f, -1.0f, 0.0f, 1.0f);
    const float red[4] = {1, 0, 0, 1};
    effect->SetVector(tint, red);
    effect->CommitChanges();
    drawXyzQuad(0.0f, -1.0f, 1.0f, 1.0f);
    effect->EndPass();
    effect->End();
    const auto image = pixels();
    EXPECT_EQ(at(image, 10, 20), 0xff00ff00u);
    EXPECT_EQ(at(image, 50, 20), 0xffff0000u);
}

// A pixel shader over the fixed-function vertex stage, a vertex shader picked from an array by an int
// parameter, and Begin's flag that leaves the pass's states in place.
constexpr const char* kMixEffect = R"(
int Choice = 0;
float4 Half = {0.5, 0.5, 0.5, 1.0};

float4 ColorVS(float4 pos : POSITION, uniform float4 color, out float4 diffuse : COLOR0) : POSITION
{
    diffuse = color;
    return pos;
}

VertexShader Choices[2] = { compile vs_2_0 ColorVS(float4(1, 0, 0, 1)), compile vs_2_0 ColorVS(float4(0, 0, 1, 1)) };

float4 HalfPS(float4 diffuse : COLOR0) : COLOR { return diffuse * Half; }

technique FixedVertices { pass P { VertexShader = NULL; PixelShader = compile ps_2_0 HalfPS(); CullMode = None; } }
technique Chosen { pass P { VertexShader = (Choices[Choice]); PixelShader = NULL; CullMode = None; } }
)";

TEST_F(EffectDrawTest, PixelShaderReadsTheFixedFunctionVertexColour) {
    auto effect = load(kMixEffect);
    ASSERT_TRUE(effect);
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("FixedVertices")), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
    uint32_t passes = 0;
    effect->Begin(&passes, 0);
    effect->BeginPass(0);
    ASSERT_EQ(drawQuad(-0.5f, -0.5f, 63.5f, 47.5f, 0xff80ff40), D3D_OK) << device->lastDrawError();
    effect->EndPass();
    effect->End();
    // Half of (0x80, 0xff, 0x40): 64, 127.5, 32 as the 8-bit target rounds them.
    const uint32_t pixel = at(pixels(), 20, 20);
    EXPECT_NEAR(double((pixel >> 16) & 0xff), 64.0, 1.0);
    EXPECT_NEAR(double((pixel >> 8) & 0xff), 127.5, 1.0);
    EXPECT_NEAR(double(pixel & 0xff), 32.0, 1.0);
}

TEST_F(EffectDrawTest, AnIntParameterChoosesTheVertexShaderOfAnArray) {
    auto effect = load(kMixEffect);
    ASSERT_TRUE(effect);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName("Chosen")), D3D_OK);
    for (int choice : {0, 1}) {
        effect->SetInt(effect->GetParameterByName(dx::kNoHandle, "Choice"), choice);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        drawXyzQuad(-1.0f, -1.0f, 1.0f, 1.0f);
        effect->EndPass();
        effect->End();
        // Stage 0 modulates the (absent) texture's white with the shader's diffuse colour.
        EXPECT_EQ(at(pixels(), 20, 20), choice == 0 ? 0xffff0000u : 0xff0000ffu) << choice;
    }
}

TEST_F(EffectDrawTest, BeginWithoutSavingLeavesThePassStatesInPlace) {
    auto effect = load(kStateEffect);
    ASSERT_TRUE(effect);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, dx::D3DXFX_DONOTSAVESTATE), D3D_OK);
    effect->BeginPass(0);
    effect->EndPass();
    effect->End();
    DWORD value = 0;
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);

    // Saving everything but the shaders: the cull mode comes back, the vertex shader stays.
    ASSERT_EQ(effect->Begin(&passes, dx::D3DXFX_DONOTSAVESHADERSTATE), D3D_OK);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    effect->End();
    device->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    gfx::VertexShader* vs = nullptr;
    device->GetVertexShader(&vs);
    EXPECT_NE(vs, nullptr);
    if (vs) vs->Release();
}

constexpr const char* kCubeAndVolumeEffect = R"(
textureCUBE Sky;
texture Fog;
samplerCUBE SkySampler = sampler_state { Texture = <Sky>; MinFilter = Point; MagFilter = Point; };
sampler3D FogSampler = sampler_state { Texture = <Fog>; MinFilter = Point; MagFilter = Point; };
float3 Direction;
float3 FogPoint;
bool ReadFog;

float4 PassVS(float4 p : POSITION) : POSITION { return p; }
float4 SamplePS() : COLOR
{
    return ReadFog ? tex3D(FogSampler, FogPoint) : texCUBE(SkySampler, Direction);
}

technique T { pass P { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 SamplePS(); } }
)";

// Cube and volume textures reach the effect's samplers through their parameters: the direction picks
// the face by Direct3D's major-axis rule, the third coordinate picks the volume slice.
TEST_F(EffectDrawTest, CubeAndVolumeParametersAreSampledThroughTheirSamplers) {
    auto effect = load(kCubeAndVolumeEffect);
    ASSERT_TRUE(effect);
    const uint32_t faceColours[6] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xff00ffff, 0xffff00ff};
    gfx::CubeTexture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    for (int face = 0; face < 6; ++face) {
        gfx::D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(gfx::D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = faceColours[face];
        cube->UnlockRect(gfx::D3DCUBEMAP_FACES(face), 0);
    }
    const uint32_t sliceColours[2] = {0xff804020, 0xff2040c0};
    gfx::VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3D_OK);
    gfx::D3DLOCKED_BOX box{};
    ASSERT_EQ(volume->LockBox(0, &box, nullptr, 0), D3D_OK);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                static_cast<uint32_t*>(box.pBits)[(z * box.SlicePitch + y * box.RowPitch) / 4 + x] =
                    sliceColours[z];
    volume->UnlockBox(0);

    const auto param = [&](const char* name) { return effect->GetParameterByName(dx::kNoHandle, name); };
    ASSERT_EQ(effect->SetTexture(param("Sky"), cube), D3D_OK);
    ASSERT_EQ(effect->SetTexture(param("Fog"), volume), D3D_OK);
    const auto drawnColour = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        drawXyzQuad(-1, -1, 1, 1);
        effect->EndPass();
        effect->End();
        return at(pixels(), kWidth / 2, kHeight / 2);
    };
    const float directions[6][3] = {{1, 0.2f, 0.1f},  {-1, 0.1f, -0.2f}, {0.2f, 1, 0.1f},
                                    {0.1f, -1, 0.3f}, {0.2f, -0.1f, 1},  {-0.3f, 0.1f, -1}};
    for (int face = 0; face < 6; ++face) {
        effect->SetFloatArray(param("Direction"), directions[face], 3);
        EXPECT_EQ(drawnColour(), faceColours[face]) << "face " << face;
    }
    effect->SetBool(param("ReadFog"), true);
    for (int slice = 0; slice < 2; ++slice) {
        const float point[3] = {0.5f, 0.5f, 0.25f + 0.5f * slice};
        effect->SetFloatArray(param("FogPoint"), point, 3);
        EXPECT_EQ(drawnColour(), sliceColours[slice]) << "slice " << slice;
    }
    cube->Release();
    volume->Release();
}

constexpr const char* kStructEffect = R"(
struct Light { float3 dir; float4 colour; };
Light light = { {0, 0, 1}, {1, 0.2, 0.6, 1} };
struct Spot { float w; float3 p[2]; };
Spot spots[2];
bool ReadSpots;

float4 PassVS(float4 p : POSITION) : POSITION { return p; }
float4 LightPS() : COLOR
{
    if (ReadSpots) return float4(spots[1].w, spots[1].p[1].x, spots[0].p[0].y, 1);
    return light.colour * light.dir.z;
}
technique T { pass P { VertexShader = compile vs_2_0 PassVS(); PixelShader = compile ps_2_0 LightPS(); } }
)";

// Struct parameters: their members are parameters named "parent.member" holding every element, laid out
// in whole registers each as Direct3D 9 lays out struct members; shaders read the struct as declared.
TEST_F(EffectDrawTest, StructParametersReachShadersMemberByMember) {
    auto effect = load(kStructEffect);
    ASSERT_TRUE(effect);
    const auto param = [&](const char* name) { return effect->GetParameterByName(dx::kNoHandle, name); };
    const auto drawnColour = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0);
        uint32_t passes = 0;
        effect->Begin(&passes, 0);
        effect->BeginPass(0);
        drawXyzQuad(-1, -1, 1, 1);
        effect->EndPass();
        effect->End();
        return at(pixels(), kWidth / 2, kHeight / 2);
    };
    // The initial value, split over the members in declaration order: 0.2 and 0.6 are 51 and 153.
    EXPECT_EQ(drawnColour(), 0xffff3399u);
    const float green[4] = {0, 1, 0, 1};
    ASSERT_EQ(effect->SetVector(param("light.colour"), green), D3D_OK);
    EXPECT_EQ(drawnColour(), 0xff00ff00u);

    // Arrays of structs with array members: element after element, each member array whole.
    ASSERT_EQ(effect->SetBool(param("ReadSpots"), true), D3D_OK);
    const float weights[2] = {0.2f, 0.4f};
    const float points[12] = {0, 0.6f, 0, 0, 0, 0, 0, 0, 0, 0.8f, 0, 0};
    ASSERT_EQ(effect->SetFloatArray(param("spots.w"), weights, 2), D3D_OK);
    ASSERT_EQ(effect->SetFloatArray(param("spots.p"), points, 12), D3D_OK);
    EXPECT_EQ(drawnColour(), 0xff66cc99u);  // 0.4, 0.8, 0.6
}

}  // namespace
