// Blending, clip planes, fill modes and depth bias against values worked out from Direct3D's definitions.

#include <bit>

#include "ffp_fixture.h"

namespace gfx::testing {
namespace {

// Channels are 0..1. Blend sums built from these stay unclamped; toByte clamps them when they are
// compared.
struct Rgba {
    float r, g, b, a;
};

// Direct3D's blend factor for source s and destination d.
Rgba factor(DWORD blend, const Rgba& s, const Rgba& d, const Rgba& constant) {
    // Each factor multiplies per channel. Any value not listed, including the BOTH modes the test
    // skips, falls to one.
    switch (blend) {
        case D3DBLEND_ZERO:
            return {0, 0, 0, 0};
        case D3DBLEND_ONE:
            return {1, 1, 1, 1};
        case D3DBLEND_SRCCOLOR:
            return s;
        case D3DBLEND_INVSRCCOLOR:
            return {1 - s.r, 1 - s.g, 1 - s.b, 1 - s.a};
        case D3DBLEND_SRCALPHA:
            return {s.a, s.a, s.a, s.a};
        case D3DBLEND_INVSRCALPHA:
            return {1 - s.a, 1 - s.a, 1 - s.a, 1 - s.a};
        case D3DBLEND_DESTALPHA:
            return {d.a, d.a, d.a, d.a};
        case D3DBLEND_INVDESTALPHA:
            return {1 - d.a, 1 - d.a, 1 - d.a, 1 - d.a};
        case D3DBLEND_DESTCOLOR:
            return d;
        case D3DBLEND_INVDESTCOLOR:
            return {1 - d.r, 1 - d.g, 1 - d.b, 1 - d.a};
        // The colour factor is f = min(As, 1 − Ad) and the alpha factor is 1. With the test's
        // colours As = 0.4 and Ad = 0.8, so f = 0.2.
        case D3DBLEND_SRCALPHASAT: {
            const float f = std::min(s.a, 1 - d.a);
            return {f, f, f, 1};
        }
        case D3DBLEND_BLENDFACTOR:
            return constant;
        case D3DBLEND_INVBLENDFACTOR:
            return {1 - constant.r, 1 - constant.g, 1 - constant.b, 1 - constant.a};
        default:
            return {1, 1, 1, 1};
    }
}

Rgba unpack(uint32_t argb) {
    return {channel(argb, 16) / 255.0f, channel(argb, 8) / 255.0f, channel(argb, 0) / 255.0f,
            channel(argb, 24) / 255.0f};
}

using Raster = FfpTest;

// Covers every source/destination pair in the enum range except the BOTH modes, with SRCALPHASAT
// used only as a source. Each pass clears to the destination colour, so every pair blends onto the
// same pixel rather than onto the previous result.
TEST_F(Raster, EveryBlendFactorOnBothSides) {
    const uint32_t source = 0x66993366u, dest = 0xcc3366ccu, constant = 0x80408040u;
    const Rgba s = unpack(source), d = unpack(dest), c = unpack(constant);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_BLENDFACTOR, constant);
    // Source alpha comes from the quad's colour, 0x66 ≈ 0.4.
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (DWORD src = D3DBLEND_ZERO; src <= D3DBLEND_INVBLENDFACTOR; ++src) {
        if (src == D3DBLEND_BOTHSRCALPHA || src == D3DBLEND_BOTHINVSRCALPHA) continue;
        for (DWORD dst = D3DBLEND_ZERO; dst <= D3DBLEND_INVBLENDFACTOR; ++dst) {
            if (dst == D3DBLEND_BOTHSRCALPHA || dst == D3DBLEND_BOTHINVSRCALPHA ||
                dst == D3DBLEND_SRCALPHASAT)
                continue;
            device->SetRenderState(D3DRS_SRCBLEND, src);
            device->SetRenderState(D3DRS_DESTBLEND, dst);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.0f, 0);
            drawQuad(0, 0, 8, 8, source);
            const uint32_t pixel = at(pixels(), 3, 3);
            // Worked for SRCALPHA with INVSRCALPHA: s = (0.6, 0.2, 0.4, a 0.4) and d = (0.2, 0.4,
            // 0.8, a 0.8), so red = 0.6 × 0.4 + 0.2 × 0.6 = 0.36, byte 92. Under ONE/ONE, blue
            // reaches 1.2 and compares as 255.
            const Rgba fs = factor(src, s, d, c), fd = factor(dst, s, d, c);
            const std::string what = "src " + std::to_string(src) + " dest " + std::to_string(dst);
            expectRgb(pixel, s.r * fs.r + d.r * fd.r, s.g * fs.g + d.g * fd.g, s.b * fs.b + d.b * fd.b, what,
                      3);
            EXPECT_NEAR(channel(pixel, 24), toByte(s.a * fs.a + d.a * fd.a), 3) << what << " alpha";
        }
    }
}

// With ONE/ONE factors the operation alone sets the result. Here s = (0.502, 0.376, 0.251, a
// 0.502) and d = (0.125, 0.251, 0.502, a 0.251). Subtract gives blue 0.251 − 0.502 < 0, which
// toByte clamps to 0.
TEST_F(Raster, BlendOperationsAndSeparateAlpha) {
    const uint32_t source = 0x80806040u, dest = 0x40204080u;
    const Rgba s = unpack(source), d = unpack(dest);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    struct Case {
        DWORD op;
        Rgba expected;
    };
    const Case cases[] = {
        {D3DBLENDOP_ADD, {s.r + d.r, s.g + d.g, s.b + d.b, s.a + d.a}},
        {D3DBLENDOP_SUBTRACT, {s.r - d.r, s.g - d.g, s.b - d.b, s.a - d.a}},
        {D3DBLENDOP_REVSUBTRACT, {d.r - s.r, d.g - s.g, d.b - s.b, d.a - s.a}},
        {D3DBLENDOP_MIN, {std::min(s.r, d.r), std::min(s.g, d.g), std::min(s.b, d.b), std::min(s.a, d.a)}},
        {D3DBLENDOP_MAX, {std::max(s.r, d.r), std::max(s.g, d.g), std::max(s.b, d.b), std::max(s.a, d.a)}},
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_BLENDOP, c.op);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.0f, 0);
        drawQuad(0, 0, 8, 8, source);
        const uint32_t pixel = at(pixels(), 3, 3);
        expectRgb(pixel, c.expected.r, c.expected.g, c.expected.b, "op " + std::to_string(c.op));
        EXPECT_NEAR(channel(pixel, 24), toByte(c.expected.a), 2) << "op " << c.op;
    }
    // Separate alpha: colour adds, alpha keeps the destination's.
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    // Alpha now uses its own factors, 0 × As + 1 × Ad = Ad, while colour still adds with ONE/ONE.
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, dest, 1.0f, 0);
    drawQuad(0, 0, 8, 8, source);
    const uint32_t pixel = at(pixels(), 3, 3);
    expectRgb(pixel, s.r + d.r, s.g + d.g, s.b + d.b, "separate alpha");
    // An exact match, because the cleared alpha byte 0x40 is copied through unchanged.
    EXPECT_EQ(channel(pixel, 24), 0x40);
}

// Under the identity projection, world x = 0 lands at view x = −0.5. The test's columns 8 and 20
// on row 24 sit on either side of that edge.
TEST_F(Raster, UserClipPlaneKeepsThePositiveSideInWorldSpace) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // The view moves the world 0.5 to the left on screen; the plane x >= 0 is a world-space plane, so its
    // edge moves with it, from the centre column to a quarter of the width.
    D3DMATRIX view = identityMatrix();
    view._41 = -0.5f;
    device->SetTransform(D3DTS_VIEW, &view);
    const float plane[4] = {1, 0, 0, 0};
    device->SetClipPlane(0, plane);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawLitQuad(2.0f, 0.5f);
    auto image = pixels();
    // Masking off alpha compares only the colour channels.
    EXPECT_EQ(at(image, 8, 24) & 0xffffff, 0u) << "world x < 0 is clipped";
    EXPECT_EQ(at(image, 20, 24) & 0xffffff, 0xffffffu) << "world x in 0..0.5 stays";
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawLitQuad(2.0f, 0.5f);
    EXPECT_EQ(at(pixels(), 8, 24) & 0xffffff, 0xffffffu) << "no plane enabled";
}

// lit draws the quad of half size 0.5 in the given fill mode and counts the non-black pixels.
TEST_F(Raster, WireframeAndPointFillDrawOnlyEdgesAndCorners) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    auto lit = [&](DWORD fill) {
        device->SetRenderState(D3DRS_FILLMODE, fill);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawLitQuad(0.5f, 0.5f);
        int count = 0;
        for (uint32_t p : pixels()) count += (p & 0xffffff) != 0;
        return count;
    };
    const int solid = lit(D3DFILL_SOLID);
    const int wire = lit(D3DFILL_WIREFRAME);
    // Read after the wireframe pass. The strip's shared edge runs diagonally through the centre,
    // so three rows below the centre is off both that diagonal and the outline.
    EXPECT_EQ(at(pixels(), int(kWidth / 2), int(kHeight / 2) + 3) & 0xffffff, 0u) << "inside the wireframe";
    const int points = lit(D3DFILL_POINT);
    EXPECT_EQ(solid, 32 * 24);
    // The bounds sit a little under the outline's 2 × (32 + 24) = 112 pixels and under half the
    // 768 filled pixels.
    EXPECT_GT(wire, 2 * (32 + 24) - 8);
    EXPECT_LT(wire, solid / 2);
    EXPECT_GE(points, 1);
    EXPECT_LE(points, 4);
}

// The second quad has exactly the first quad's depth and fails LESS. DEPTHBIAS, passed as float
// bits, moves the third quad's depth below the stored value, so it passes.
TEST_F(Raster, DepthBiasPullsCoplanarGeometryForward) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    drawLitQuad(1.0f, 0.5f, 0xffff0000u);
    drawLitQuad(1.0f, 0.5f, 0xff00ff00u);
    EXPECT_EQ(centre(), 0xffff0000u) << "equal depth fails LESS";
    device->SetRenderState(D3DRS_DEPTHBIAS, std::bit_cast<DWORD>(-0.001f));
    drawLitQuad(1.0f, 0.5f, 0xff00ff00u);
    EXPECT_EQ(centre(), 0xff00ff00u) << "a negative bias moves it in front";
}

// The stencil buffer written where one quad lands limits a later full-screen quad to that area.
TEST_F(Raster, StencilTestKeepsDrawingInsideTheMarkedArea) {
    // Requests a D24S8 depth-stencil format so there is a stencil buffer. The next two lines
    // repeat the states that FfpTest::SetUp had set.
    ASSERT_NO_FATAL_FAILURE(createWith(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DFMT_D24S8));
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    // ALWAYS with REPLACE writes reference 1 into the stencil wherever this 16 × 16 quad lands,
    // and draws red there.
    drawQuad(0, 0, 16, 16, 0xffff0000u);
    // From here only pixels whose stencil equals 1 pass, and KEEP leaves the marks as they are.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    drawQuad(0, 0, float(kWidth), float(kHeight), 0xff00ff00u);
    const auto image = pixels();
    EXPECT_EQ(at(image, 8, 8), 0xff00ff00u) << "inside the marked area";
    EXPECT_EQ(at(image, 40, 30), 0u) << "outside it";
    // NOTEQUAL inverts the area: blue fills the rest, while the marked area keeps its green.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
    drawQuad(0, 0, float(kWidth), float(kHeight), 0xff0000ffu);
    EXPECT_EQ(at(pixels(), 40, 30), 0xff0000ffu);
    EXPECT_EQ(at(pixels(), 8, 8), 0xff00ff00u);
}

}  // namespace
}  // namespace gfx::testing
