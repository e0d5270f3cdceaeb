// Fog: linear, exponential and squared exponential, per pixel (table) and per vertex, with range fog, at
// known camera-space depths. The fogged colour is f × colour + (1 − f) × fog colour.

#include <bit>

#include "ffp_fixture.h"

namespace gfx::testing {
namespace {

class Fog : public FfpTest {
protected:
    void SetUp() override {
        FfpTest::SetUp();
        const D3DMATRIX projection = perspectiveFovLH(1.0f, float(kWidth) / float(kHeight), 1.0f, 100.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_FOGENABLE, 1);
        device->SetRenderState(D3DRS_FOGCOLOR, 0xff0000ffu);
        device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(2.0f));
        device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(10.0f));
        device->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(0.1f));
    }
    // A white quad at depth z large enough to fill the screen; the centre pixel's colour.
    uint32_t foggedCentre(float z) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawLitQuad(z, z);
        return centre();
    }
    // White fogged toward blue by factor f.
    void expectFog(uint32_t pixel, float f, const std::string& what) { expectRgb(pixel, f, f, 1.0f, what); }
};

float fogFactor(DWORD mode, float d) {
    switch (mode) {
        case D3DFOG_LINEAR:
            return (10.0f - d) / (10.0f - 2.0f);
        case D3DFOG_EXP:
            return std::exp(-d * 0.1f);
        default:
            return std::exp(-(d * 0.1f) * (d * 0.1f));
    }
}

TEST_F(Fog, TableFogUsesTheDepthOfEachPixel) {
    for (DWORD mode : {D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2}) {
        device->SetRenderState(D3DRS_FOGTABLEMODE, mode);
        for (float z : {1.5f, 5.0f, 12.0f})
            expectFog(foggedCentre(z), std::clamp(fogFactor(mode, z), 0.0f, 1.0f),
                      "table mode " + std::to_string(mode) + " at " + std::to_string(z));
    }
}

TEST_F(Fog, VertexFogIsComputedAtTheVerticesAndRangeFogUsesTheirDistance) {
    device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    expectFog(foggedCentre(5.0f), fogFactor(D3DFOG_LINEAR, 5.0f), "vertex fog by depth");
    device->SetRenderState(D3DRS_RANGEFOGENABLE, 1);
    // The corners (±5, ±5, 5) lie √75 from the camera; the whole quad takes their fog.
    expectFog(foggedCentre(5.0f), fogFactor(D3DFOG_LINEAR, std::sqrt(75.0f)), "range fog");
}

TEST_F(Fog, TableFogUnderAnOrthographicProjectionUsesTheDeviceDepth) {
    D3DMATRIX projection = identityMatrix();
    projection._33 = 0.5f;  // device z = camera z / 2; no w from the projection
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(0.0f));
    device->SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(1.0f));
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    drawLitQuad(1.0f, 0.5f);
    expectFog(centre(), 1.0f - 0.25f, "device depth 0.25");
}

TEST_F(Fog, NoFogWhenDisabled) {
    device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    device->SetRenderState(D3DRS_FOGENABLE, 0);
    expectFog(foggedCentre(9.0f), 1.0f, "disabled");
}

}  // namespace
}  // namespace gfx::testing
