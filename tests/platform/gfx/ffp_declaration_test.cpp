// Vertex declarations: the same quad described element by element draws as its FVF twin does, and
// declarations the pipeline cannot read are refused when they are made.

#include <cstring>

#include "ffp_fixture.h"
#include "platform/gfx/vertex_declaration.h"

namespace gfx::testing {
namespace {

using Declarations = FfpTest;

TEST_F(Declarations, ADeclaredLayoutDrawsLikeItsFvfTwin) {
    // Position, a tangent the pipeline ignores, the colour and the normal, in an order no FVF allows.
    struct Vertex {
        float x, y, z;
        float tx, ty, tz;
        D3DCOLOR color;
        int16_t nx, ny, nz, nw;  // SHORT4N
    };
    // Offsets 0, 12, 24 and 28 follow Vertex field by field: three floats, three floats, a 4-byte
    // colour, then four shorts.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_SHORT4N, 0, D3DDECLUSAGE_NORMAL, 0},
        kDeclarationEnd,
    };
    VertexDeclaration* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    D3DVERTEXELEMENT9 back[8];
    uint32_t count = 8;
    ASSERT_EQ(declaration->GetDeclaration(back, &count), D3D_OK);
    // The count of five includes the end marker.
    EXPECT_EQ(count, 5u);

    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // The light shines along +z onto normals of (0, 0, -1), so N·L is 1 and the full diffuse
    // colour applies.
    light.Direction = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    // The diffuse material is taken from each vertex's colour.
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
    // SHORT4N divides by 32767, so -32767 becomes exactly -1.
    const int16_t n = -32767;  // normal (0, 0, -1)
    const Vertex quad[4] = {{-1, 1, 0.5f, 1, 0, 0, 0xff336699u, 0, 0, n, 0},
                            {1, 1, 0.5f, 1, 0, 0, 0xff336699u, 0, 0, n, 0},
                            {-1, -1, 0.5f, 1, 0, 0, 0xff336699u, 0, 0, n, 0},
                            {1, -1, 0.5f, 1, 0, 0, 0xff336699u, 0, 0, n, 0}};
    device->SetVertexDeclaration(declaration);
    DWORD fvf = 1;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, 0u) << "a declaration replaces the FVF";
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK)
        << device->lastDrawError();
    const uint32_t declared = centre();
    EXPECT_EQ(declared & 0xffffff, 0x336699u) << "lit by a head-on light: the vertex colour";

    drawLitQuad(1.0f, 0.5f, 0xff336699u);  // the FVF twin; SetFVF drops the declaration
    VertexDeclaration* current = declaration;
    device->GetVertexDeclaration(&current);
    EXPECT_EQ(current, nullptr);
    // The declared draw and its FVF twin must give the same centre pixel.
    EXPECT_EQ(centre(), declared);
    declaration->Release();
}

TEST_F(Declarations, UnreadableDeclarationsAreRefused) {
    VertexDeclaration* declaration = nullptr;
    const D3DVERTEXELEMENT9 noPosition[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                            kDeclarationEnd};
    EXPECT_EQ(device->CreateVertexDeclaration(noPosition, &declaration), D3DERR_INVALIDCALL);
    // An element type the pipeline does not read is refused.
    const D3DVERTEXELEMENT9 badType[] = {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, kDeclarationEnd};
    EXPECT_EQ(device->CreateVertexDeclaration(badType, &declaration), D3DERR_INVALIDCALL);
    // Blend indices given as floats are refused.
    const D3DVERTEXELEMENT9 floatIndices[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
                                              kDeclarationEnd};
    EXPECT_EQ(device->CreateVertexDeclaration(floatIndices, &declaration), D3DERR_INVALIDCALL);
    // Eighty elements with no end marker: the list is refused rather than read as complete.
    std::vector<D3DVERTEXELEMENT9> endless(
        80, D3DVERTEXELEMENT9{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0});
    EXPECT_EQ(device->CreateVertexDeclaration(endless.data(), &declaration), D3DERR_INVALIDCALL);
    // None of the refused calls sets the output pointer.
    EXPECT_EQ(declaration, nullptr);
}

}  // namespace
}  // namespace gfx::testing
