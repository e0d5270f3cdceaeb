// Texture coordinates: texture matrices with Direct3D's expansion of short coordinate sets, projected
// coordinates, and generated coordinates. The texture has four texels, one per quadrant:
// red (top left), green (top right), blue (bottom left), white (bottom right), sampled with point
// filtering and clamping, so a coordinate lands on exactly one of them.

#include "ffp_fixture.h"
#include "platform/gfx/texture.h"

namespace gfx::testing {
namespace {

constexpr uint32_t kRed = 0xffff0000u, kGreen = 0xff00ff00u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu;

struct TexVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v, w;
};
constexpr DWORD kTexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

class TexCoords : public FfpTest {
protected:
    void SetUp() override {
        FfpTest::SetUp();
        ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        const uint8_t rgba[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        texture->uploadRgba(rgba);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
    void TearDown() override {
        device->SetTexture(0, nullptr);
        texture->Release();
        DeviceTest::TearDown();
    }
    // A full-screen quad whose vertices all carry (u, v, w).
    uint32_t drawWith(float u, float v, float w) {
        const TexVertex quad[4] = {{-1, 1, 0.5f, 0, 0, -1, u, v, w},
                                   {1, 1, 0.5f, 0, 0, -1, u, v, w},
                                   {-1, -1, 0.5f, 0, 0, -1, u, v, w},
                                   {1, -1, 0.5f, 0, 0, -1, u, v, w}};
        device->SetFVF(kTexFvf);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexVertex)), D3D_OK)
            << device->lastDrawError();
        return centre();
    }
    void setTextureMatrix(const D3DMATRIX& m) { device->SetTransform(D3DTS_TEXTURE0, &m); }

    Texture* texture = nullptr;
};

TEST_F(TexCoords, TwoComponentSetsMeetTheMatrixAsUV10) {
    EXPECT_EQ(drawWith(0.25f, 0.25f, 0), kRed) << "no transform";
    D3DMATRIX m = identityMatrix();
    m._31 = 0.5f;  // the third row moves a 2D set: it meets the matrix as (u, v, 1, 0)
    m._41 = 0.5f;  // the fourth row does not
    setTextureMatrix(m);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // A true two-component set, as most meshes carry.
    struct Vertex2 {
        float x, y, z, nx, ny, nz, u, v;
    };
    const Vertex2 quad[4] = {{-1, 1, 0.5f, 0, 0, -1, 0.25f, 0.25f},
                             {1, 1, 0.5f, 0, 0, -1, 0.25f, 0.25f},
                             {-1, -1, 0.5f, 0, 0, -1, 0.25f, 0.25f},
                             {1, -1, 0.5f, 0, 0, -1, 0.25f, 0.25f}};
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex2)), D3D_OK);
    EXPECT_EQ(centre(), kGreen) << "(0.25, 0.25) + (0.5, 0)";
}

TEST_F(TexCoords, ProjectedCoordinatesAreDividedByTheLastCountedComponent) {
    setTextureMatrix(identityMatrix());
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    EXPECT_EQ(drawWith(0.6f, 1.5f, 2.0f), kBlue) << "(0.6, 1.5) / 2 = (0.3, 0.75)";
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    EXPECT_EQ(drawWith(0.6f, 1.5f, 2.0f), kWhite) << "not projected: (0.6, 1.5) clamps to the bottom right";
}

TEST_F(TexCoords, CameraSpacePositionMapsTheScreenOntoTheTexture) {
    // u = x / 2 + 0.5, v = -y / 2 + 0.5 over the camera-space position (x, y, z, 1).
    D3DMATRIX m{};
    m._11 = 0.5f;
    m._22 = -0.5f;
    m._41 = 0.5f;
    m._42 = 0.5f;
    setTextureMatrix(m);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    drawWith(0, 0, 0);
    const auto image = pixels();
    EXPECT_EQ(at(image, 8, 6), kRed);
    EXPECT_EQ(at(image, 56, 6), kGreen);
    EXPECT_EQ(at(image, 8, 42), kBlue);
    EXPECT_EQ(at(image, 56, 42), kWhite);
}

TEST_F(TexCoords, CameraSpaceNormalAndReflectionFeedTheMatrix) {
    // u = -0.75 × z-component, v = 0.25: the normal (0, 0, -1) gives u = 0.75 (green); so does its
    // reflection of the distant viewer's (0, 0, 1), which is (0, 0, -1) too; the vertices' own (0.25,
    // 0.25, 0) would give u = 0 (red).
    D3DMATRIX m{};
    m._31 = -0.75f;
    m._42 = 0.25f;
    setTextureMatrix(m);
    device->SetRenderState(D3DRS_LOCALVIEWER, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_PASSTHRU);
    EXPECT_EQ(drawWith(0.25f, 0.25f, 0), kRed);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    EXPECT_EQ(drawWith(0.25f, 0.25f, 0), kGreen);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    EXPECT_EQ(drawWith(0.25f, 0.25f, 0), kGreen);
}

}  // namespace
}  // namespace gfx::testing
