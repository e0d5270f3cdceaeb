/*
 * Pixel and state checks for the headless device, run against the fixture's fresh kWidth x kHeight
 * A8R8G8B8 device with a D16 depth buffer that SetUp builds anew for every test. A test sets
 * render, sampler or stage states, clears, and draws, either through drawQuad or through raw
 * vertices and DrawPrimitiveUP. It then compares the pixels() readback, as 0xAARRGGBB, with values
 * worked out from Direct3D 9 rules. Inside a test, each case of a loop clears the target before
 * drawing, so an earlier case cannot show through in a later reading. Tests that bind a texture
 * unbind it before releasing it.
 */
#include <cmath>

#include "device_fixture.h"
#include "platform/gfx/frame_sink.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"

namespace gfx::testing {
namespace {

constexpr D3DCOLOR kBlack = 0xff000000u;

// width must be the image's row length. The callers pass width_, which the preceding pixels() call
// fills in.
int countColumns(const std::vector<uint32_t>& image, int width, int row, uint32_t color) {
    int count = 0;
    for (int x = 0; x < width; ++x) count += image[size_t(row) * width + x] == color;
    return count;
}

// A texture with a full mip chain whose level 0 holds `argb` (row 0 first).
Texture* makeTexture(int width, int height, const std::vector<uint32_t>& argb) {
    Texture* texture =
        Texture::create(uint32_t(width), uint32_t(height), 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    // Null when creation fails; every caller asserts on it before use.
    if (!texture) return nullptr;
    std::vector<uint8_t> rgba;
    // Splits each 0xAARRGGBB value into R, G, B, A bytes, the order uploadRgba takes: 0xff123456
    // becomes the bytes 12 34 56 ff.
    for (uint32_t p : argb)
        rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    texture->uploadRgba(rgba.data());
    return texture;
}

// White and transparent black are in the list on purpose: they are the values a careless "unknown" mark in
// a state cache would collide with.
TEST_F(DeviceTest, ClearFillsTheWholeTargetWithTheColour) {
    // Each colour is cleared and read back on its own. 0x80ff0000 also checks that a half alpha is
    // written as given, not forced to opaque.
    for (D3DCOLOR color : {0xffffffffu, 0xff123456u, 0x00000000u, 0x80ff0000u}) {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
        for (uint32_t p : pixels()) ASSERT_EQ(p, color);
    }
}

TEST_F(DeviceTest, ClearStaysInsideTheViewportAndRectangles) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    // The viewport covers x 10..29 and y 5..14. A rectangle clear fills only where the rectangle
    // and the viewport overlap.
    D3DVIEWPORT9 vp{10, 5, 20, 10, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), D3D_OK);
    const D3DRECT rect{0, 0, 15, 100};  // cut by the viewport to x 10..14, y 5..14
    device->Clear(1, &rect, D3DCLEAR_TARGET, 0xffff0000u, 1.0f, 0);
    const auto image = pixels();
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            const bool inside = x >= 10 && x < 15 && y >= 5 && y < 15;
            ASSERT_EQ(at(image, x, y), inside ? 0xffff0000u : kBlack) << x << "," << y;
        }
}

TEST_F(DeviceTest, ClearOfDepthWithoutDepthBufferIsRefused) {
    Surface* depth = nullptr;
    // The test keeps its own reference to the depth surface so it can bind the surface again
    // later. The Release further down drops that reference.
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    device->SetDepthStencilSurface(nullptr);
    // With no depth surface bound, a Z clear has nothing to write to and is refused.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    device->SetDepthStencilSurface(depth);
    depth->Release();
    // With the same surface bound again, the same call succeeds.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
}

// A quad from (0, 0) to (W, H) must touch every pixel exactly once: with additive blending a pixel drawn by
// both triangles of the strip would show twice the colour, a missed one none.
TEST_F(DeviceTest, FullScreenQuadCoversEveryPixelExactlyOnce) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    // ONE/ONE blending makes each result source plus destination, so every extra coverage of a
    // pixel adds to it.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Culling is off so neither triangle of the strip is dropped, whatever its winding.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Blue 0x40 with zero alpha on opaque black: one hit gives 0xff000040 (alpha 0 + 0xff, blue
    // 0x40 + 0). Two hits would give 0xff000080, and a miss stays 0xff000000.
    ASSERT_EQ(drawQuad(0, 0, float(kWidth), float(kHeight), 0x00000040u), D3D_OK);
    const auto image = pixels();
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) ASSERT_EQ(at(image, x, y), 0xff000040u) << x << "," << y;
}

// Direct3D 9 puts pixel centres on whole coordinates: a right edge at x covers the columns whose index is
// below x, so a fractional edge still covers the column it cuts before its centre.
TEST_F(DeviceTest, PreTransformedEdgesFollowDirect3DPixelCentres) {
    struct Case {
        float right;
        int columns;
    };
    // A right edge at 10.0 sits exactly on column 10's centre and leaves it out, giving 10
    // columns. At 10.3 the centre 10.0 lies inside, giving 11. At 11.01 the centre 11.0 is passed
    // too, giving 12.
    const Case cases[] = {{10.0f, 10}, {10.3f, 11}, {10.5f, 11}, {10.99f, 11}, {11.01f, 12}};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        drawQuad(0, 0, c.right, float(kHeight), 0xffffffffu);
        const auto image = pixels();
        // Row 7 lies well inside the quad, which spans the full height.
        EXPECT_EQ(countColumns(image, width_, 7, 0xffffffffu), c.columns) << "right edge " << c.right;
        // Column 0 must be covered as well, so the counted columns start at the left edge rather
        // than being shifted.
        EXPECT_EQ(at(image, 0, 7), 0xffffffffu);
    }
}

// The classic Direct3D 9 mapping: a texture of W x H texels on a quad from (-0.5, -0.5) to (W - 0.5, H - 0.5)
// puts each pixel centre on a texel centre, so even linear filtering copies the texels exactly; row 0 of
// the picture lands on the top row.
TEST_F(DeviceTest, HalfPixelShiftedQuadCopiesTexelsExactly) {
    // Eight distinct texels in a 4 x 2 picture. A swap of rows or columns, or any blend between
    // neighbours, changes at least one pixel.
    const std::vector<uint32_t> texels = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu,
                                          0xff202020u, 0xff808080u, 0xffc0c0c0u, 0xff123456u};
    Texture* texture = makeTexture(4, 2, texels);
    ASSERT_NE(texture, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The quad spans 7.5..11.5 by 3.5..5.5, which covers pixels 8..11 by 4..5. Pixel 8's centre
    // gives u = (8 - 7.5) / 4 = 0.125, the centre of texel 0, and pixel 11 gives u = 0.875, the
    // centre of texel 3.
    drawQuad(8 - 0.5f, 4 - 0.5f, 12 - 0.5f, 6 - 0.5f, 0xffffffffu);
    const auto image = pixels();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(at(image, 8 + x, 4 + y), texels[size_t(y) * 4 + x]) << x << "," << y;
    // Columns 7 and 12 stay black, so the quad spills over neither side.
    EXPECT_EQ(at(image, 7, 4), kBlack);
    EXPECT_EQ(at(image, 12, 4), kBlack);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(DeviceTest, MagnificationFilterFollowsTheSamplerState) {
    // Two texels, black then white, stretched over 16 pixels, so only the magnification filter
    // matters.
    Texture* texture = makeTexture(2, 1, {0xff000000u, 0xffffffffu});
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        // 16 pixels over 2 texels, centres on texel centres: point gives two flat halves, linear a ramp.
        drawQuad(-0.5f, -0.5f, 15.5f, 0.5f, 0xffffffffu);
        const auto image = pixels();
        int intermediate = 0;
        for (int x = 0; x < 16; ++x) {
            // The low byte is blue, which here stands for the grey level of the pixel.
            const uint32_t grey = at(image, x, 0) & 0xff;
            intermediate += grey != 0 && grey != 0xff;
        }
        if (filter == D3DTEXF_POINT) {
            EXPECT_EQ(intermediate, 0);
            // Pixel 7's centre maps to u = 7.5 / 16 ≈ 0.47, still texel 0. Pixel 8's maps to 8.5 /
            // 16 ≈ 0.53, texel 1. The quad's y range -0.5..0.5 covers row 0 only.
            EXPECT_EQ(at(image, 7, 0), kBlack);
            EXPECT_EQ(at(image, 8, 0), 0xffffffffu);
        } else {
            // Linear filtering blends neighbouring texels across most of the row, so more than
            // half of the 16 pixels are neither black nor white.
            EXPECT_GT(intermediate, 8);
        }
    }
    device->SetTexture(0, nullptr);
    texture->Release();
}

// Culling works on the winding seen on screen (y down): (0,0) (10,0) (0,10) is clockwise there.
TEST_F(DeviceTest, CullModeRemovesTrianglesByScreenWinding) {
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    // D3DCULL_CW drops clockwise triangles, D3DCULL_CCW drops counter-clockwise ones, and NONE
    // drops neither.
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true},
                          {D3DCULL_CW, true, false},  {D3DCULL_CW, false, true},
                          {D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}};
    device->SetFVF(kRhwFvf);
    for (const Case& c : cases) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, c.cull);
        RhwVertex triangle[3] = {{0, 0, 0, 1, 0xffffffffu, 0, 0},
                                 {20, 0, 0, 1, 0xffffffffu, 0, 0},
                                 {0, 20, 0, 1, 0xffffffffu, 0, 0}};
        // Swapping the second and third vertex reverses the winding but keeps the covered area.
        if (!c.clockwise) std::swap(triangle[1], triangle[2]);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(RhwVertex));
        // Pixel (2, 2) is inside the triangle in either vertex order.
        EXPECT_EQ(at(pixels(), 2, 2), c.drawn ? 0xffffffffu : kBlack)
            << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}

TEST_F(DeviceTest, DepthTestAndWriteFollowTheRenderStates) {
    struct Case {
        DWORD zEnable, zWrite;
        uint32_t expected;  // after a near red quad, then a far green one
    };
    // With depth on, the far green quad at 0.75 fails LESSEQUAL against red's 0.25, so red stays.
    // With depth off, the later green quad wins. With writes off, the buffer keeps its cleared
    // 1.0, so green at 0.75 still passes.
    const Case cases[] = {
        {D3DZB_TRUE, 1, 0xffff0000u}, {D3DZB_FALSE, 1, 0xff00ff00u}, {D3DZB_TRUE, 0, 0xff00ff00u}};
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const Case& c : cases) {
        // Depth is reset to 1.0 for each case so an earlier case's depth cannot block a later
        // draw.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
        device->SetRenderState(D3DRS_ZENABLE, c.zEnable);
        device->SetRenderState(D3DRS_ZWRITEENABLE, c.zWrite);
        drawQuad(0, 0, 32, 32, 0xffff0000u, 0.25f);
        drawQuad(0, 0, 32, 32, 0xff00ff00u, 0.75f);
        EXPECT_EQ(at(pixels(), 5, 5), c.expected) << "zenable " << c.zEnable << " zwrite " << c.zWrite;
    }
}

TEST_F(DeviceTest, StateTablesStartAtDirect3DDefaultsAndReadBack) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD initial;
    };
    // The expected starting values. FOGEND is stored as the bit pattern of the float 1.0f.
    const Case renderCases[] = {{D3DRS_ZENABLE, D3DZB_TRUE},     {D3DRS_ZWRITEENABLE, 1},
                                {D3DRS_CULLMODE, D3DCULL_CCW},   {D3DRS_LIGHTING, 1},
                                {D3DRS_SRCBLEND, D3DBLEND_ONE},  {D3DRS_DESTBLEND, D3DBLEND_ZERO},
                                {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_TEXTUREFACTOR, 0xffffffffu},
                                {D3DRS_COLORWRITEENABLE, 0xf},   {D3DRS_FOGEND, 0x3f800000u}};
    for (const Case& c : renderCases) {
        DWORD value = 0;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.initial) << "render state " << c.state;
        // An arbitrary DWORD must come back exactly as it was set.
        device->SetRenderState(c.state, 0x1234);
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, 0x1234u);
    }
    DWORD value = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_DISABLE));
    // TEXCOORDINDEX starts at the stage's own number, so stage 3 reads 3.
    device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
    EXPECT_EQ(value, 3u);
    device->GetSamplerState(2, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
    EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));
    // The vertex texture samplers lie outside 0..15 and are accepted, while sampler 16 is refused
    // further down.
    device->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->GetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_MINFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));
    // An index one past each table's end must be refused.
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(kRenderStateCount), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTextureStageState(kTextureStageCount, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetSamplerState(16, D3DSAMP_MINFILTER, 1), D3DERR_INVALIDCALL);

    // A matrix with only two entries set is stored and returned as given.
    D3DMATRIX view{};
    view._11 = 2.0f;
    view._43 = 5.0f;
    ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &view), D3D_OK);
    D3DMATRIX read{};
    device->GetTransform(D3DTS_VIEW, &read);
    EXPECT_EQ(read._11, 2.0f);
    EXPECT_EQ(read._43, 5.0f);
    // World matrix 7 was never set, so it reads back as identity.
    device->GetTransform(D3DTS_WORLDMATRIX(7), &read);
    EXPECT_EQ(read._11, 1.0f);  // identity
    EXPECT_EQ(read._43, 0.0f);
}

// The texture factor is a uniform: changing it between draws must reach the second draw without a new
// program, while a different stage operation needs one.
TEST_F(DeviceTest, ProgramCacheKeysOnOperationsNotOnUniformValues) {
    // Stage 0 outputs the texture factor for both colour and alpha, so each quad's colour comes
    // only from D3DRS_TEXTUREFACTOR.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xffff0000u);
    drawQuad(0, 0, 10, 10, 0xffffffffu);
    // The program count after the first draw.
    const size_t programs = device->programCount();
    // Only the uniform changes, so the next draw must reuse the existing program.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xff00ff00u);
    drawQuad(10, 0, 20, 10, 0xffffffffu);
    EXPECT_EQ(device->programCount(), programs);
    // A new operation and argument change the program key, so exactly one program is added.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    drawQuad(20, 0, 30, 10, 0xff0000ffu);
    EXPECT_EQ(device->programCount(), programs + 1);
    const auto image = pixels();
    // Each quad keeps its own colour: the new factor reached the second draw and the diffuse
    // colour reached the third.
    EXPECT_EQ(at(image, 5, 5), 0xffff0000u);
    EXPECT_EQ(at(image, 15, 5), 0xff00ff00u);
    EXPECT_EQ(at(image, 25, 5), 0xff0000ffu);
}

TEST_F(DeviceTest, UntexturedStageWithDefaultOperationsShowsVertexColour) {
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
    // With no texture bound and stage 0 left at its default operations, the vertex colour passes
    // through unchanged.
    drawQuad(0, 0, 10, 10, 0xff336699u);
    EXPECT_EQ(at(pixels(), 4, 4), 0xff336699u);
}

TEST_F(DeviceTest, RenderTargetZeroDescribesTheBackBuffer) {
    // Rebuilds the device with another size and a 16-bit format. TearDown releases this
    // replacement.
    createWith(100, 30, D3DFMT_R5G6B5);
    Surface* target = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &target), D3D_OK);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 100u);
    EXPECT_EQ(desc.Height, 30u);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    target->Release();
    Surface* none = nullptr;
    // Only target 0 exists.
    EXPECT_EQ(device->GetRenderTarget(1, &none), D3DERR_NOTFOUND);
    D3DVIEWPORT9 vp{};
    // The default viewport spans the whole target, with MaxZ at 1.
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 100u);
    EXPECT_EQ(vp.Height, 30u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(DeviceTest, DeviceCreationRejectsWhatItCannotBuild) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 64;
    params.BackBufferHeight = 64;
    // L8 cannot serve as a back buffer, so creation fails with NOTAVAILABLE and a reason that
    // names the format.
    params.BackBufferFormat = D3DFMT_L8;
    Device* other = nullptr;
    std::string reason;
    os::GlContext* context = test::headlessContext(reason);
    ASSERT_NE(context, nullptr) << reason;
    EXPECT_EQ(createDevice(*context, params, &other, &reason), D3DERR_NOTAVAILABLE);
    // A failed creation leaves the output pointer null.
    EXPECT_EQ(other, nullptr);
    EXPECT_NE(reason.find("back buffer format"), std::string::npos) << reason;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    // A zero width is a bad argument rather than an unsupported format, so it gets a different
    // error.
    params.BackBufferWidth = 0;
    EXPECT_EQ(createDevice(*context, params, &other, &reason), D3DERR_INVALIDCALL);
}

class CountingSink : public FrameSink {
public:
    // Records the frame size and packs the first RGBA pixel into 0xAARRGGBB, as pixels() does. It
    // always returns true, so Present sees success.
    bool writeFrame(const uint8_t* rgba, int width, int height, std::string&) override {
        lastWidth = width;
        lastHeight = height;
        firstPixel =
            (uint32_t(rgba[3]) << 24) | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
        ++written;
        return true;
    }
    int framesWritten() const override { return written; }
    int written = 0, lastWidth = 0, lastHeight = 0;
    uint32_t firstPixel = 0;
};

TEST_F(DeviceTest, HeadlessPresentHandsTheBackBufferToTheSink) {
    CountingSink sink;
    // The sink is attached only for the first Present. The second Present, after detaching, must
    // not add a frame.
    device->setFrameSink(&sink);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff204060u, 1.0f, 0);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    device->setFrameSink(nullptr);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(sink.written, 1);
    EXPECT_EQ(sink.lastWidth, int(kWidth));
    EXPECT_EQ(sink.lastHeight, int(kHeight));
    // The first pixel is the top-left one and must equal the clear colour.
    EXPECT_EQ(sink.firstPixel, 0xff204060u);
}

TEST_F(DeviceTest, SceneBracketsMustPair) {
    // EndScene with no open scene is refused, and so is a nested BeginScene.
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
}

}  // namespace
}  // namespace gfx::testing

namespace gfx::testing {
namespace {

// Transformed vertices go through world, view and projection as row vectors (p * W * V * P) into
// Direct3D's clip space, where +y is the top of the screen.
TEST_F(DeviceTest, TransformedVerticesUseRowVectorsAndDirect3DClipSpace) {
    struct Vertex {
        float x, y, z;
        D3DCOLOR diffuse;
    };
    // The lower-left quarter of clip space...
    const Vertex quad[4] = {{-1, -1, 0.5f, 0xffffffffu},
                            {0, -1, 0.5f, 0xffffffffu},
                            {-1, 0, 0.5f, 0xffffffffu},
                            {0, 0, 0.5f, 0xffffffffu}};
    // ...moved one unit right by the world matrix's translation row: the lower-right quarter of the screen.
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    // Row 4, column 1 holds the translation's x under row vectors: (x, y, z, 1) * W adds 1 to x.
    world._41 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &world);
    // Lighting is off so the diffuse colour reaches the pixels unlit.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    const auto image = pixels();
    for (int y = 0; y < int(kHeight); ++y)
        for (int x = 0; x < int(kWidth); ++x) {
            // After the shift, clip x 0..1 maps to columns 32..63. Clip y -1..0 is the bottom
            // half, since +y is up, and maps to rows 24..47.
            const bool inside = x >= int(kWidth) / 2 && y >= int(kHeight) / 2;
            ASSERT_EQ(at(image, x, y), inside ? 0xffffffffu : kBlack) << x << "," << y;
        }
}

}  // namespace
}  // namespace gfx::testing

namespace gfx::testing {
namespace {

TEST_F(DeviceTest, CreateTextureRefusesWhatTheDriverCannotHold) {
    Texture* texture = nullptr;
    // A width of 2^20 texels is refused and leaves texture null.
    EXPECT_EQ(device->CreateTexture(1u << 20, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    // An UNKNOWN format is refused.
    EXPECT_EQ(device->CreateTexture(16, 16, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateTexture(16, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    EXPECT_EQ(texture->GetLevelCount(), 5u);  // 16x8 down to 1x1
    texture->Release();
}

}  // namespace
}  // namespace gfx::testing
