// Render targets, depth surfaces and copies: one orientation everywhere (row 0 at the top), the viewport
// reset of SetRenderTarget, StretchRect's rectangles and filters, multisample resolves, automatic mip
// chains of rendered textures.

#include <cstring>

#include "device_fixture.h"
#include "platform/gfx/cube_texture.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"

namespace gfx::testing {
namespace {

constexpr D3DCOLOR kBlack = 0xff000000u, kRed = 0xffff0000u, kBlue = 0xff0000ffu, kGreen = 0xff00ff00u;

class RenderTargets : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->GetRenderTarget(0, &backBuffer);
    }
    void TearDown() override {
        if (device) {
            device->SetTexture(0, nullptr);
            device->SetRenderTarget(0, backBuffer);
        }
        if (backBuffer) backBuffer->Release();
        DeviceTest::TearDown();
    }

    Texture* renderTexture(uint32_t width, uint32_t height, DWORD usage = D3DUSAGE_RENDERTARGET) {
        Texture* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
                  D3D_OK);
        return texture;
    }
    Surface* level0(Texture* texture) {
        Surface* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
        return surface;
    }
    // Level 0 of a 32-bit texture, row 0 first.
    std::vector<uint32_t> texels(Texture* texture) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        std::vector<uint32_t> out(size_t(desc.Width) * desc.Height);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&out[size_t(y) * desc.Width],
                        static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, desc.Width * 4);
        texture->UnlockRect(0);
        return out;
    }

    Surface* backBuffer = nullptr;
};

// Drawn into a texture, a picture keeps its top at row 0: locked, sampled by an overlay onto the back
// buffer, and copied back with StretchRect, the red top half stays on top. SetRenderTarget resets the
// viewport to the new target's size both ways.
TEST_F(RenderTargets, RenderToTextureThenSamplingKeepsThePictureUpright) {
    Texture* target = renderTexture(8, 8);
    ASSERT_NE(target, nullptr);
    Surface* surface = level0(target);
    ASSERT_EQ(device->SetRenderTarget(0, surface), D3D_OK);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 8u);
    EXPECT_EQ(viewport.Height, 8u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    drawQuad(-0.5f, -0.5f, 7.5f, 3.5f, kRed);
    const auto inTarget = texels(target);
    EXPECT_EQ(inTarget[0], kRed);
    EXPECT_EQ(inTarget[3 * 8 + 7], kRed);
    EXPECT_EQ(inTarget[4 * 8], kBlue);

    ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, kWidth);
    EXPECT_EQ(viewport.Height, kHeight);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device->SetTexture(0, target);
    drawQuad(10 - 0.5f, 10 - 0.5f, 18 - 0.5f, 18 - 0.5f, 0xffffffffu);
    device->SetTexture(0, nullptr);
    const auto image = pixels();
    EXPECT_EQ(at(image, 10, 10), kRed);
    EXPECT_EQ(at(image, 17, 13), kRed);
    EXPECT_EQ(at(image, 10, 14), kBlue);
    EXPECT_EQ(at(image, 17, 17), kBlue);
    EXPECT_EQ(at(image, 9, 10), kBlack);
    surface->Release();
    target->Release();
}

// StretchRect copies a source rectangle into a destination rectangle: 1:1, doubled with NONE (each texel
// becomes a 2 x 2 block), and from the back buffer as source.
TEST_F(RenderTargets, StretchRectCopiesSubRectangles) {
    Texture* source = renderTexture(4, 4);
    Texture* dest = renderTexture(8, 8);
    ASSERT_TRUE(source && dest);
    std::vector<uint32_t> pattern(16);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = 0xff000000u | uint32_t(i * 13) << 16 | uint32_t(200 - i);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(source->LockRect(0, &locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &pattern[size_t(y) * 4], 16);
    source->UnlockRect(0);
    Surface* from = level0(source);
    Surface* to = level0(dest);
    device->SetRenderTarget(0, to);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device->SetRenderTarget(0, backBuffer);

    const RECT sourceRect{1, 1, 3, 3}, oneToOne{5, 0, 7, 2}, doubled{0, 4, 4, 8};
    ASSERT_EQ(device->StretchRect(from, &sourceRect, to, &oneToOne, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(device->StretchRect(from, &sourceRect, to, &doubled, D3DTEXF_NONE), D3D_OK);
    const auto out = texels(dest);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(out[size_t(y) * 8 + 5 + x], pattern[size_t(1 + y) * 4 + 1 + x]);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(out[size_t(4 + y) * 8 + x], pattern[size_t(1 + y / 2) * 4 + 1 + x / 2])
                << x << "," << y;
    EXPECT_EQ(out[0], kBlack);
    EXPECT_EQ(out[7], kBlack);

    // The back buffer as source: a red pixel at (3, 2) lands where the rectangle maps it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    drawQuad(3 - 0.5f, 2 - 0.5f, 4 - 0.5f, 3 - 0.5f, kRed);
    const RECT fromBack{2, 2, 6, 6}, intoTexture{0, 0, 4, 4};
    ASSERT_EQ(device->StretchRect(backBuffer, &fromBack, to, &intoTexture, D3DTEXF_LINEAR), D3D_OK);
    const auto copied = texels(dest);
    EXPECT_EQ(copied[0 * 8 + 1], kRed);
    EXPECT_EQ(copied[0 * 8 + 0], kBlack);
    EXPECT_EQ(copied[1 * 8 + 1], kBlack);

    const RECT outside{0, 0, 9, 1};
    EXPECT_EQ(device->StretchRect(from, nullptr, to, &outside, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    from->Release();
    to->Release();
    source->Release();
    dest->Release();
}

// A render target with the multisample type of target 0; a multisampled one resolves through StretchRect
// into a texture, also while scaling.
TEST_F(RenderTargets, MultisampledTargetsResolveThroughStretchRect) {
    D3DSURFACE_DESC back{};
    backBuffer->GetDesc(&back);
    Surface* plain = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, back.MultiSampleType,
                                         back.MultiSampleQuality, 0, &plain, nullptr),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    plain->GetDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, back.MultiSampleType);
    EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
    plain->Release();

    Surface* multisampled = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(16, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_4_SAMPLES, 0, 0,
                                         &multisampled, nullptr),
              D3D_OK);
    ASSERT_GT(multisampled->samples(), 0);
    ASSERT_EQ(device->SetRenderTarget(0, multisampled), D3D_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1.0f, 0);
    drawQuad(-0.5f, -0.5f, 7.5f, 7.5f, kRed);
    device->SetRenderTarget(0, backBuffer);
    Texture* same = renderTexture(16, 8);
    Texture* half = renderTexture(8, 4);
    Surface* sameSurface = level0(same);
    Surface* halfSurface = level0(half);
    ASSERT_EQ(device->StretchRect(multisampled, nullptr, sameSurface, nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(device->StretchRect(multisampled, nullptr, halfSurface, nullptr, D3DTEXF_NONE), D3D_OK);
    const auto full = texels(same);
    EXPECT_EQ(full[0], kRed);
    EXPECT_EQ(full[7 * 16 + 7], kRed);
    EXPECT_EQ(full[8], kGreen);
    const auto small = texels(half);
    EXPECT_EQ(small[0], kRed);
    EXPECT_EQ(small[3 * 8 + 3], kRed);
    EXPECT_EQ(small[4], kGreen);
    EXPECT_EQ(device->StretchRect(sameSurface, nullptr, multisampled, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL)
        << "a copy cannot draw into samples";
    sameSurface->Release();
    halfSurface->Release();
    same->Release();
    half->Release();
    multisampled->Release();
}

// A depth surface of our own works with a texture target: the nearer quad drawn second wins, the farther
// one drawn third loses.
TEST_F(RenderTargets, DepthStencilSurfaceServesATextureTarget) {
    Texture* target = renderTexture(8, 8);
    Surface* surface = level0(target);
    Surface* depth = nullptr;
    ASSERT_EQ(
        device->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 0, &depth, nullptr),
        D3D_OK);
    Surface* oldDepth = nullptr;
    device->GetDepthStencilSurface(&oldDepth);
    device->SetRenderTarget(0, surface);
    ASSERT_EQ(device->SetDepthStencilSurface(depth), D3D_OK);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlack, 1.0f, 0);
    drawQuad(-0.5f, -0.5f, 7.5f, 7.5f, kRed, 0.5f);
    drawQuad(-0.5f, -0.5f, 3.5f, 7.5f, kBlue, 0.25f);
    drawQuad(-0.5f, -0.5f, 7.5f, 7.5f, kGreen, 0.75f);
    const auto out = texels(target);
    EXPECT_EQ(out[0], kBlue);
    EXPECT_EQ(out[7], kRed);
    device->SetDepthStencilSurface(oldDepth);
    if (oldDepth) oldDepth->Release();
    Surface* colourAsDepth = nullptr;
    EXPECT_EQ(device->CreateDepthStencilSurface(8, 8, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0,
                                                &colourAsDepth, nullptr),
              D3DERR_INVALIDCALL);
    depth->Release();
    surface->Release();
    target->Release();
}

// An AUTOGENMIPMAP target reports one level and rebuilds its chain after being drawn into: an 8 x 8 target
// half red (left) and half blue, drawn onto one pixel with point mip filtering, shows the 1 x 1 level.
TEST_F(RenderTargets, AutomaticMipChainFollowsWhatWasDrawn) {
    Texture* target = renderTexture(8, 8, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetLevelCount(), 1u);
    Surface* surface = level0(target);
    device->SetRenderTarget(0, surface);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    drawQuad(-0.5f, -0.5f, 3.5f, 7.5f, kRed);
    device->SetRenderTarget(0, backBuffer);
    device->SetTexture(0, target);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    drawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xffffffffu);
    const uint32_t shown = at(pixels(), 0, 0);
    EXPECT_NEAR(double((shown >> 16) & 0xff), 127.5, 1.0) << std::hex << shown;
    EXPECT_NEAR(double(shown & 0xff), 127.5, 1.0) << std::hex << shown;
    surface->Release();
    target->Release();
}

// A lockable render target reads back through a READONLY lock; writing through memory is refused.
TEST_F(RenderTargets, LockableRenderTargetsLockForReading) {
    Surface* target = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(4, 4, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 1, &target, nullptr),
              D3D_OK);
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0);
    drawQuad(-0.5f, -0.5f, 3.5f, 0.5f, kRed);
    device->SetRenderTarget(0, backBuffer);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(target->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t first = 0, below = 0;
    std::memcpy(&first, locked.pBits, 4);
    std::memcpy(&below, static_cast<uint8_t*>(locked.pBits) + locked.Pitch, 4);
    EXPECT_EQ(first, kRed);
    EXPECT_EQ(below, kBlue);
    target->UnlockRect();
    target->Release();
}

// A cube face is a render target like any other: what is drawn at its top-left lands in texel (0, 0) of
// that face, as the face's lock shows.
TEST_F(RenderTargets, CubeFacesAreRenderTargets) {
    CubeTexture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube,
                                        nullptr),
              D3D_OK);
    for (int face = 0; face < 6; ++face) {
        Surface* surface = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &surface), D3D_OK);
        device->SetRenderTarget(0, surface);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u | uint32_t(face * 30), 1.0f, 0);
        drawQuad(-0.5f, -0.5f, 0.5f, 0.5f, kRed);
        surface->Release();
    }
    device->SetRenderTarget(0, backBuffer);
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        uint32_t corner = 0, next = 0;
        std::memcpy(&corner, locked.pBits, 4);
        std::memcpy(&next, static_cast<uint8_t*>(locked.pBits) + 4, 4);
        EXPECT_EQ(corner, kRed) << face;
        EXPECT_EQ(next, 0xff000000u | uint32_t(face * 30)) << face;
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    cube->Release();
}

}  // namespace
}  // namespace gfx::testing
