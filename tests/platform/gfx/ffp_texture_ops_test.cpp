// Every texture operation on a known texel T, diffuse D and texture factor F, against the formulas of the
// Direct3D documentation worked out here; then the bump-map operations, which move the next stage's
// texture coordinates.

#include <bit>
#include <functional>

#include "ffp_fixture.h"
#include "platform/gfx/texture.h"

namespace gfx::testing {
namespace {

struct Color4 {
    float r, g, b, a;
};

Color4 unpackColor(uint32_t argb) {
    return {channel(argb, 16) / 255.0f, channel(argb, 8) / 255.0f, channel(argb, 0) / 255.0f,
            channel(argb, 24) / 255.0f};
}

// As 0..1 channels: texel (a 0.376, r 0.502, g 0.251, b 0.753), diffuse (a 0.251, r 0.4, g 0.6, b
// 0.2), factor (a 0.627, r 0.125, g 0.878, b 0.502).
constexpr uint32_t kTexel = 0x608040c0u, kDiffuse = 0x40669933u, kFactor = 0xa020e080u;

// Repacks each ARGB word into R, G, B, A bytes in the given order, row by row, for uploadRgba, so
// argb must hold width × height texels. The caller releases the texture.
Texture* makeTexture(Device* device, int width, int height, const std::vector<uint32_t>& argb) {
    Texture* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(uint32_t(width), uint32_t(height), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                    &texture, nullptr),
              D3D_OK);
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb)
        rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    texture->uploadRgba(rgba.data());
    return texture;
}

using Channel =
    std::function<float(float t, float d, float f, const Color4& T, const Color4& D, const Color4& F)>;

// A named operation paired with its expected result for one channel.
struct OpCase {
    const char* name;
    DWORD op;
    Channel formula;  // one channel of the result from that channel of T, D, F (and the whole colours)
};

// Stage results saturate to 0..1, so the expected values are clamped the same way.
float clamp01(float v) {
    return std::fmin(std::fmax(v, 0.0f), 1.0f);
}

// These operations are valid for both colour and alpha. Per SetUp, t is argument 1 (the texel), d
// argument 2 (diffuse) and f argument 0 (the factor). The list is built once as a static and
// returned by reference. Worked, modulate red: 0.502 × 0.4 ≈ 0.201, byte 51; multiplyadd red:
// 0.125 + 0.201 ≈ 0.326.
const std::vector<OpCase>& genericOps() {
    static const std::vector<OpCase> ops = {
        {"selectarg1", D3DTOP_SELECTARG1, [](float t, float, float, auto&, auto&, auto&) { return t; }},
        {"selectarg2", D3DTOP_SELECTARG2, [](float, float d, float, auto&, auto&, auto&) { return d; }},
        {"modulate", D3DTOP_MODULATE, [](float t, float d, float, auto&, auto&, auto&) { return t * d; }},
        {"modulate2x", D3DTOP_MODULATE2X,
         [](float t, float d, float, auto&, auto&, auto&) { return 2 * t * d; }},
        {"modulate4x", D3DTOP_MODULATE4X,
         [](float t, float d, float, auto&, auto&, auto&) { return 4 * t * d; }},
        {"add", D3DTOP_ADD, [](float t, float d, float, auto&, auto&, auto&) { return t + d; }},
        {"addsigned", D3DTOP_ADDSIGNED,
         [](float t, float d, float, auto&, auto&, auto&) { return t + d - 0.5f; }},
        {"addsigned2x", D3DTOP_ADDSIGNED2X,
         [](float t, float d, float, auto&, auto&, auto&) { return 2 * (t + d - 0.5f); }},
        {"subtract", D3DTOP_SUBTRACT, [](float t, float d, float, auto&, auto&, auto&) { return t - d; }},
        {"addsmooth", D3DTOP_ADDSMOOTH,
         [](float t, float d, float, auto&, auto&, auto&) { return t + d - t * d; }},
        {"blenddiffusealpha", D3DTOP_BLENDDIFFUSEALPHA,
         [](float t, float d, float, auto&, const Color4& D, auto&) { return t * D.a + d * (1 - D.a); }},
        {"blendtexturealpha", D3DTOP_BLENDTEXTUREALPHA,
         [](float t, float d, float, const Color4& T, auto&, auto&) { return t * T.a + d * (1 - T.a); }},
        {"blendfactoralpha", D3DTOP_BLENDFACTORALPHA,
         [](float t, float d, float, auto&, auto&, const Color4& F) { return t * F.a + d * (1 - F.a); }},
        {"blendtexturealphapm", D3DTOP_BLENDTEXTUREALPHAPM,
         [](float t, float d, float, const Color4& T, auto&, auto&) { return t + d * (1 - T.a); }},
        // In stage 0 the current colour is the diffuse colour.
        {"blendcurrentalpha", D3DTOP_BLENDCURRENTALPHA,
         [](float t, float d, float, auto&, const Color4& D, auto&) { return t * D.a + d * (1 - D.a); }},
        {"multiplyadd", D3DTOP_MULTIPLYADD,
         [](float t, float d, float f, auto&, auto&, auto&) { return f + t * d; }},
        {"lerp", D3DTOP_LERP,
         [](float t, float d, float f, auto&, auto&, auto&) { return f * t + (1 - f) * d; }},
        {"premodulate (alone: its first argument)", D3DTOP_PREMODULATE,
         [](float t, float, float, auto&, auto&, auto&) { return t; }},
        {"bumpenvmap (alone: its first argument)", D3DTOP_BUMPENVMAP,
         [](float t, float, float, auto&, auto&, auto&) { return t; }},
    };
    return ops;
}

// Operations checked only as colour operations; their formulas read whole colours, such as T.a, or
// combine all three channels.
const std::vector<OpCase>& colorOnlyOps() {
    static const std::vector<OpCase> ops = {
        {"modulatealpha_addcolor", D3DTOP_MODULATEALPHA_ADDCOLOR,
         [](float t, float d, float, const Color4& T, auto&, auto&) { return t + T.a * d; }},
        {"modulatecolor_addalpha", D3DTOP_MODULATECOLOR_ADDALPHA,
         [](float t, float d, float, const Color4& T, auto&, auto&) { return t * d + T.a; }},
        {"modulateinvalpha_addcolor", D3DTOP_MODULATEINVALPHA_ADDCOLOR,
         [](float t, float d, float, const Color4& T, auto&, auto&) { return (1 - T.a) * d + t; }},
        {"modulateinvcolor_addalpha", D3DTOP_MODULATEINVCOLOR_ADDALPHA,
         [](float t, float d, float, const Color4& T, auto&, auto&) { return (1 - t) * d + T.a; }},
        {"dotproduct3", D3DTOP_DOTPRODUCT3,
         [](float, float, float, const Color4& T, const Color4& D, auto&) {
             // Worked: 0.002 × −0.1 + (−0.249) × 0.1 + 0.253 × (−0.3) ≈ −0.101, and times 4 ≈
             // −0.404, which clamps to 0 for these inputs.
             return 4 *
                    ((T.r - 0.5f) * (D.r - 0.5f) + (T.g - 0.5f) * (D.g - 0.5f) + (T.b - 0.5f) * (D.b - 0.5f));
         }},
    };
    return ops;
}

// Derives from DeviceTest rather than FfpTest, so no transforms or lighting states are set. Stage
// 0 takes texture, diffuse and factor as arguments 1, 2 and 0, for colour and alpha alike.
class TextureOps : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A 1 × 1 texture, so every coordinate samples kTexel.
        texture = makeTexture(device, 1, 1, {kTexel});
        device->SetTexture(0, texture);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
        auto& d = *device;
        d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d.SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR);
        d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        d.SetTextureStageState(0, D3DTSS_ALPHAARG0, D3DTA_TFACTOR);
    }
    // Stage 1 is unbound as well because the bump-mapping test binds a texture there.
    void TearDown() override {
        device->SetTexture(0, nullptr);
        device->SetTexture(1, nullptr);
        texture->Release();
        DeviceTest::TearDown();
    }
    // Clears to black, draws an 8 × 8 quad in kDiffuse and reads pixel (3, 3) inside it.
    uint32_t draw() {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK) << device->lastDrawError();
        return at(pixels(), 3, 3);
    }
    Texture* texture = nullptr;
};

TEST_F(TextureOps, EveryColourOperation) {
    const Color4 T = unpackColor(kTexel), D = unpackColor(kDiffuse), F = unpackColor(kFactor);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    std::vector<OpCase> all = genericOps();
    // colorOnlyOps returns the same static vector on both calls, so begin and end belong to one
    // container.
    all.insert(all.end(), colorOnlyOps().begin(), colorOnlyOps().end());
    for (const OpCase& c : all) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        const uint32_t pixel = draw();
        const float expected[3] = {clamp01(c.formula(T.r, D.r, F.r, T, D, F)),
                                   clamp01(c.formula(T.g, D.g, F.g, T, D, F)),
                                   clamp01(c.formula(T.b, D.b, F.b, T, D, F))};
        EXPECT_NEAR(channel(pixel, 16), toByte(expected[0]), 2) << c.name << " red";
        EXPECT_NEAR(channel(pixel, 8), toByte(expected[1]), 2) << c.name << " green";
        EXPECT_NEAR(channel(pixel, 0), toByte(expected[2]), 2) << c.name << " blue";
        // expected[0] is already clamped; for these inputs the DOTPRODUCT3 red, and so the alpha,
        // is 0.
        const float alpha =
            c.op == D3DTOP_DOTPRODUCT3 ? expected[0] : T.a;  // DOTPRODUCT3 fills the alpha too
        EXPECT_NEAR(channel(pixel, 24), toByte(alpha), 2) << c.name << " alpha";
    }
}

// The colour passes diffuse through, so only alpha varies. For example, modulate gives 0.376 ×
// 0.251 ≈ 0.094, byte 24. The colour-only operations are not tried here.
TEST_F(TextureOps, EveryAlphaOperation) {
    const Color4 T = unpackColor(kTexel), D = unpackColor(kDiffuse), F = unpackColor(kFactor);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    for (const OpCase& c : genericOps()) {
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, c.op);
        const uint32_t pixel = draw();
        EXPECT_NEAR(channel(pixel, 24), toByte(clamp01(c.formula(T.a, D.a, F.a, T, D, F))), 2) << c.name;
        EXPECT_NEAR(channel(pixel, 16), toByte(D.r), 1) << c.name << ": the colour is untouched";
    }
}

// Stage 0's texel (du, dv) = (0.5, 0) through the matrix moves stage 1's coordinates (0.25, 0.25) to
// (0.75, 0.25): from the red quadrant of stage 1's texture into the green one.
TEST_F(TextureOps, BumpMappingMovesTheNextStagesCoordinates) {
    // This texel supplies stage 0's (du, dv). With the bump matrix set to identity below, stage
    // 1's coordinates move by exactly that offset.
    Texture* bump = makeTexture(device, 1, 1, {0xff800000u});
    Texture* quadrants = makeTexture(device, 2, 2, {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu});
    device->SetTexture(0, bump);
    device->SetTexture(1, quadrants);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 reads coordinate set 0, the set that drawAt fills with (u, v).
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, std::bit_cast<DWORD>(1.0f));
    device->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, std::bit_cast<DWORD>(1.0f));
    // A pre-transformed 8 × 8 quad whose four vertices all carry the same (u, v), so the whole
    // quad samples one texel.
    auto drawAt = [&](float u, float v) {
        const RhwVertex quad[4] = {{0, 0, 0, 1, 0xffffffffu, u, v},
                                   {8, 0, 0, 1, 0xffffffffu, u, v},
                                   {0, 8, 0, 1, 0xffffffffu, u, v},
                                   {8, 8, 0, 1, 0xffffffffu, u, v}};
        device->SetFVF(kRhwFvf);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwVertex));
        return at(pixels(), 3, 3);
    };
    // Stage 0 only selects its texel here, so stage 1 outputs its own texel at (0.25, 0.25), the
    // red quadrant.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    EXPECT_EQ(drawAt(0.25f, 0.25f), 0xffff0000u) << "without bump mapping";
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    EXPECT_EQ(drawAt(0.25f, 0.25f), 0xff00ff00u);
    // The luminance variant also scales the colour: blue 0 × scale 0 + offset 0.5.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAPLUMINANCE);
    device->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, std::bit_cast<DWORD>(0.5f));
    // The green quadrant's 255 scaled by luminance 0.5 gives about 128.
    EXPECT_NEAR(channel(drawAt(0.25f, 0.25f), 8), 128, 1);
    // Rebinds the fixture's texture to stage 0 before the bump texture is released, so stage 0 no
    // longer holds it. TearDown unbinds stage 1.
    device->SetTexture(0, texture);
    bump->Release();
    quadrants->Release();
}

}  // namespace
}  // namespace gfx::testing
