#pragma once
// Transformed geometry for the fixed-function pipeline tests: a quad in the plane z = depth, facing the
// camera, drawn with identity world and view matrices. Expected colours are worked out in the tests from
// the formulas of the Direct3D documentation.

#include <cmath>
#include <cstring>

#include "device_fixture.h"

namespace gfx::testing {

struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

inline D3DMATRIX identityMatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Direct3D's left-handed perspective projection (the D3DXMatrixPerspectiveFovLH formula).
inline D3DMATRIX perspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m{};
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    m._11 = yScale / aspect;
    m._22 = yScale;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

inline int channel(uint32_t argb, int shift) {
    return int((argb >> shift) & 0xff);
}
inline int toByte(float v) {
    return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
}

class FfpTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        const D3DMATRIX id = identityMatrix();
        device->SetTransform(D3DTS_WORLD, &id);
        device->SetTransform(D3DTS_VIEW, &id);
        device->SetTransform(D3DTS_PROJECTION, &id);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    }

    // A quad from (-half, -half) to (half, half) at `depth`, normal toward the camera (-z).
    void drawLitQuad(float half, float depth, D3DCOLOR color = 0xffffffffu) {
        const LitVertex quad[4] = {{-half, half, depth, 0, 0, -1, color},
                                   {half, half, depth, 0, 0, -1, color},
                                   {-half, -half, depth, 0, 0, -1, color},
                                   {half, -half, depth, 0, 0, -1, color}};
        device->SetFVF(kLitFvf);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(LitVertex)), D3D_OK)
            << device->lastDrawError();
    }

    uint32_t centre() { return at(pixels(), int(kWidth / 2), int(kHeight / 2)); }

    void expectRgb(uint32_t pixel, float r, float g, float b, const std::string& what, int tolerance = 2) {
        EXPECT_NEAR(channel(pixel, 16), toByte(r), tolerance) << what << " red";
        EXPECT_NEAR(channel(pixel, 8), toByte(g), tolerance) << what << " green";
        EXPECT_NEAR(channel(pixel, 0), toByte(b), tolerance) << what << " blue";
    }
};

}  // namespace gfx::testing
