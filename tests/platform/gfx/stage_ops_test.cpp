// Texture stage operations of the generated fixed-function programs, against colours worked out by hand
// from the Direct3D formulas: D (diffuse) = (0x66, 0x99, 0x33, alpha 0x40), T (texture factor) =
// (0x80, 0x40, 0xff).

#include "device_fixture.h"

namespace gfx::testing {
namespace {

// The diffuse colour as fractions of 255 is red .400, green .600, blue .200 and alpha .251; the
// texture factor is red .502, green .251, blue 1.
constexpr D3DCOLOR kDiffuse = 0x40669933u, kFactor = 0xff8040ffu;

// One colour operation, its two arguments, and the colour it must produce from the diffuse and the
// factor.
struct OpCase {
    const char* name;
    DWORD op, arg1, arg2;
    uint32_t rgb;  // expected 0xRRGGBB
};

// Every case takes the diffuse as argument 1 and the factor as argument 2. For the blend case,
// diffuse times alpha plus factor times one minus alpha gives red .4*.251 + .502*.749 = .476,
// which is 0x79. The complement and alpha-replicate cases select argument 1 only, giving 1 - D and
// then 0x40 in each channel.
const OpCase kCases[] = {
    {"select arg 2", D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x8040ff},
    {"modulate", D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x332633},      // .200 .151 .200
    {"modulate 2x", D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x664d66},  // .402 .301 .400
    {"add", D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0xe6d9ff},                 // .902 .851 1 (clamped)
    {"subtract", D3DTOP_SUBTRACT, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x005900},       // 0 (clamped) .349 0
    {"add signed", D3DTOP_ADDSIGNED, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x6659b3},    // .402 .351 .700
    {"blend by diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0x7956cc},
    {"complement", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DTA_TFACTOR, 0x9966cc},
    {"alpha replicate", D3DTOP_SELECTARG1, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE, D3DTA_TFACTOR, 0x404040},
};

TEST_F(DeviceTest, StageOperationsCombineTheirArgumentsLikeDirect3D) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    // The alpha operation is held at the diffuse alpha for every case, so the alpha check at the
    // end of the loop does not depend on the colour operation.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (const OpCase& c : kCases) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        // Clearing to zero between cases keeps one case's pixel from carrying over into the next.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        ASSERT_EQ(drawQuad(0, 0, 8, 8, kDiffuse), D3D_OK) << c.name;
        // Texel (3, 3) lies well inside the 8 x 8 quad, away from the edges where rasterisation
        // rules could leave it undrawn.
        const uint32_t pixel = at(pixels(), 3, 3);
        // A tolerance of one allows for results that land halfway between two bytes, such as add
        // signed green at 89.5.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((pixel >> shift) & 0xff), int((c.rgb >> shift) & 0xff), 1)
                << c.name << " channel " << (shift == 16 ? "red" : shift == 8 ? "green" : "blue");
        EXPECT_EQ(pixel >> 24, 0x40u) << c.name << ": alpha is the diffuse alpha";
    }
}

// A second stage works on the first stage's result (CURRENT); a disabled stage ends the chain.
TEST_F(DeviceTest, StagesChainThroughCurrentAndStopAtTheFirstDisabledOne) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // Stage 1 multiplies stage 0's diffuse output by the factor, so the result must equal the
    // modulate row of kCases, 0x332633.
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // Stage 1's alpha passes CURRENT through so the chain carries stage 0's alpha forward.
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    // Disabling stage 2 must end the chain here, so stage 3's add of the factor never reaches the
    // pixel.
    device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_ADD);  // after the disabled stage: never runs
    device->SetTextureStageState(3, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawQuad(0, 0, 8, 8, kDiffuse);
    const uint32_t pixel = at(pixels(), 3, 3);
    // These expected values are the modulate result (.200, .151, .200); if stage 3 had run, each
    // channel would have been raised by the add.
    EXPECT_NEAR(int((pixel >> 16) & 0xff), 0x33, 1);
    EXPECT_NEAR(int((pixel >> 8) & 0xff), 0x26, 1);
    EXPECT_NEAR(int(pixel & 0xff), 0x33, 1);
}

TEST_F(DeviceTest, AlphaTestDiscardsByTheEightBitReference) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    // Each case is a comparison function, an 8-bit reference, and whether the quad's pixel
    // survives the test.
    struct Case {
        DWORD func, ref;
        bool drawn;
    };
    // The quad's alpha is 0x40.
    const Case cases[] = {{D3DCMP_GREATER, 0x3f, true}, {D3DCMP_GREATER, 0x40, false}, {D3DCMP_GREATEREQUAL, 0x40, true},
                          {D3DCMP_LESS, 0x40, false},   {D3DCMP_EQUAL, 0x40, true},    {D3DCMP_NEVER, 0, false}};
    // The reference is compared with the quad's alpha 0x40. GREATER passes with 0x3f but fails
    // with 0x40, GREATEREQUAL and EQUAL pass at 0x40, and LESS fails at 0x40.
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_ALPHAFUNC, c.func);
        device->SetRenderState(D3DRS_ALPHAREF, c.ref);
        // The target is cleared to opaque black, so a pixel that differs from it was drawn.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1.0f, 0);
        drawQuad(0, 0, 8, 8, kDiffuse);
        EXPECT_EQ(at(pixels(), 3, 3) != 0xff000000u, c.drawn) << "func " << c.func << " ref " << c.ref;
    }
}

}  // namespace
}  // namespace gfx::testing
