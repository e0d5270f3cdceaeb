// Textures of the device: levels, locks and their pitch, formats as sampled, cube face mapping, volumes and
// mip chains. Expected texels follow from Direct3D's documented layouts, worked out in each test.

#include <cmath>
#include <cstring>

#include "device_fixture.h"
#include "platform/gfx/cube_texture.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/volume_texture.h"

namespace gfx::testing {
namespace {

constexpr D3DCOLOR kBlack = 0xff000000u;

// Writes `argb` (row 0 first) into level `level` of a 32-bit texture through a lock.
void fillLevel(Texture* texture, uint32_t level, const std::vector<uint32_t>& argb) {
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                    &argb[size_t(y) * desc.Width], desc.Width * 4);
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
}

std::vector<uint32_t> readLevel(Texture* texture, uint32_t level) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    std::vector<uint32_t> out(size_t(desc.Width) * desc.Height);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (uint32_t y = 0; y < desc.Height; ++y)
        std::memcpy(&out[size_t(y) * desc.Width],
                    static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, desc.Width * 4);
    texture->UnlockRect(level);
    return out;
}

class Textures : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    }
    void TearDown() override {
        if (device) device->SetTexture(0, nullptr);
        DeviceTest::TearDown();
    }

    // The texel a one-pixel quad at (0, 0) shows when its single vertex texture coordinate is `coords`.
    uint32_t sampleAt(BaseTexture* texture, float u, float v, float w) {
        struct Vertex {
            float x, y, z, rhw, u, v, w;
        };
        const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, u, v, w},
                                {0.5f, -0.5f, 0, 1, u, v, w},
                                {-0.5f, 0.5f, 0, 1, u, v, w},
                                {0.5f, 0.5f, 0, 1, u, v, w}};
        device->SetTexture(0, texture);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0));
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
        return at(pixels(), 0, 0);
    }
};

// LockRect hands out level memory row 0 first, and row 0 is what an overlay shows at the top. One-byte
// formats pad their rows to four bytes, so a 3-texel-wide L8 level has a pitch of 4.
TEST_F(Textures, LockedRowZeroIsTheTopRowAndThePitchIsHonoured) {
    Texture* texture = Texture::create(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(texture, nullptr);
    std::vector<uint32_t> texels(16, 0xff0000ffu);
    for (int x = 0; x < 4; ++x) texels[size_t(x)] = 0xffff0000u;
    fillLevel(texture, 0, texels);
    device->SetTexture(0, texture);
    drawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xffffffffu);
    const auto image = pixels();
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(at(image, x, 0), 0xffff0000u);
        EXPECT_EQ(at(image, x, 3), 0xff0000ffu);
    }
    texture->Release();

    Texture* luminance = Texture::create(3, 2, 1, 0, D3DFMT_L8, D3DPOOL_MANAGED);
    ASSERT_NE(luminance, nullptr);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(luminance->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 4);
    const uint8_t rows[2][3] = {{10, 20, 30}, {40, 50, 60}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, rows[y], 3);
    luminance->UnlockRect(0);
    device->SetTexture(0, luminance);
    drawQuad(-0.5f, -0.5f, 2.5f, 1.5f, 0xffffffffu);
    const auto grey = pixels();
    EXPECT_EQ(at(grey, 2, 0), 0xff1e1e1eu);  // 30, copied into red, green and blue
    EXPECT_EQ(at(grey, 0, 1), 0xff282828u);  // 40: the second row starts one pitch further
    device->SetTexture(0, nullptr);
    luminance->Release();
}

// A sub-rectangle lock points at the rectangle's corner inside the whole level's rows.
TEST_F(Textures, RectangleLockPointsAtItsCorner) {
    Texture* texture = Texture::create(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(texture, nullptr);
    std::vector<uint32_t> texels(32);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xff000000u | uint32_t(i);
    fillLevel(texture, 0, texels);
    const RECT rect{5, 2, 7, 4};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 32);
    uint32_t corner = 0;
    std::memcpy(&corner, locked.pBits, 4);
    EXPECT_EQ(corner, 0xff000000u | (2 * 8 + 5));
    const uint32_t written = 0xffabcdefu;
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch + 4, &written, 4);  // texel (6, 3)
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "a level locks once";
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(readLevel(texture, 0)[3 * 8 + 6], written);
    const RECT outside{6, 0, 9, 1};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    texture->Release();
}

// A READONLY lock leaves the texture as it was whatever is written into the copy; a DISCARD lock does
// not read the old texels, and its unlock replaces them.
TEST_F(Textures, ReadOnlyAndDiscardLocks) {
    Texture* texture = Texture::create(2, 2, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_NE(texture, nullptr);
    fillLevel(texture, 0, {1, 2, 3, 4});
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::memset(locked.pBits, 0x77, 4);
    texture->UnlockRect(0);
    EXPECT_EQ(readLevel(texture, 0), (std::vector<uint32_t>{1, 2, 3, 4}));
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    for (int y = 0; y < 2; ++y) std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, 0x11, 8);
    texture->UnlockRect(0);
    EXPECT_EQ(readLevel(texture, 0), std::vector<uint32_t>(4, 0x11111111u));
    texture->Release();
}

// Render-target textures of the default pool lock too (Direct3D would refuse): the engine reads them back.
TEST_F(Textures, DefaultPoolRenderTargetsLock) {
    Texture* target = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    fillLevel(target, 0, std::vector<uint32_t>(16, 0xff102030u));
    EXPECT_EQ(readLevel(target, 0)[15], 0xff102030u);
    target->Release();
}

// Every format the engine and its files use: a level written through a lock reads back byte for byte.
TEST_F(Textures, EveryFormatKeepsLockedBytes) {
    struct Case {
        D3DFORMAT format;
        int bytesPerRowOf4;  // bytes of one row of a 4-texel-wide level (one block row when compressed)
        int rows;            // of a 4 x 4 level
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 16, 4},
        {D3DFMT_X8R8G8B8, 16, 4},
        {D3DFMT_A1R5G5B5, 8, 4},
        {D3DFMT_R5G6B5, 8, 4},
        {D3DFMT_A8, 4, 4},
        {D3DFMT_L8, 4, 4},
        {D3DFMT_A8L8, 8, 4},
        {D3DFMT_DXT1, 8, 1},
        {D3DFMT_DXT3, 16, 1},
        {D3DFMT_DXT5, 16, 1},
        {D3DFMT_A16B16G16R16F, 32, 4},
        {D3DFMT_A32B32G32R32F, 64, 4},
        {D3DFMT_R32F, 16, 4},
        {D3DFMT_A4R4G4B4, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Texture* texture = Texture::create(4, 4, 1, 0, c.format, D3DPOOL_MANAGED);
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Format, c.format);
        EXPECT_EQ(desc.Width, 4u);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        EXPECT_EQ(locked.Pitch, c.bytesPerRowOf4);
        std::vector<uint8_t> bytes(size_t(c.bytesPerRowOf4) * c.rows);
        // Values every format stores exactly: for the float formats, small integers as halves and floats.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
        if (c.format == D3DFMT_A16B16G16R16F)
            for (size_t i = 0; i < bytes.size(); i += 2)
                bytes[i + 1] = uint8_t(0x3c + (i / 2) % 3);  // 1, 1.x, 2.x
        if (c.format == D3DFMT_A32B32G32R32F || c.format == D3DFMT_R32F)
            for (size_t i = 0; i < bytes.size(); i += 4) {
                const float value = float(i) * 0.25f;
                std::memcpy(&bytes[i], &value, 4);
            }
        // The X and alpha-less formats read their unused bits back as written or as set: compare the
        // colour bits only.
        std::memcpy(locked.pBits, bytes.data(), bytes.size());
        texture->UnlockRect(0);
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const auto* read = static_cast<const uint8_t*>(locked.pBits);
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (c.format == D3DFMT_X8R8G8B8 && i % 4 == 3) continue;
            EXPECT_EQ(read[i], bytes[i]) << "byte " << i;
        }
        texture->UnlockRect(0);
        texture->Release();
    }
}

// Direct3D 9 fills the channels a format lacks: L8 is grey and opaque, A8 is black with alpha, R32F has
// green and blue 1, X8R8G8B8 is opaque whatever its unused byte holds.
TEST_F(Textures, MissingChannelsReadAsDirect3DReadsThem) {
    struct Case {
        D3DFORMAT format;
        std::vector<uint8_t> texel;
        uint32_t shown;  // 0xAARRGGBB the render target receives (alpha written as drawn)
    };
    const float half = 0.5f;
    std::vector<uint8_t> r32f(4);
    std::memcpy(r32f.data(), &half, 4);
    const Case cases[] = {
        {D3DFMT_L8, {0x40}, 0xff404040u},         {D3DFMT_A8, {0x80}, 0x80000000u},
        {D3DFMT_A8L8, {0x40, 0x80}, 0x80404040u}, {D3DFMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0xff102030u},
        {D3DFMT_R32F, r32f, 0xff80ffffu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Texture* texture = Texture::create(1, 1, 1, 0, c.format, D3DPOOL_MANAGED);
        ASSERT_NE(texture, nullptr);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        std::memcpy(locked.pBits, c.texel.data(), c.texel.size());
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        drawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0xffffffffu);
        const uint32_t shown = at(pixels(), 0, 0);
        // 0.5 of a float format lands on 127 or 128 depending on rounding.
        if (c.format == D3DFMT_R32F) {
            EXPECT_NEAR(double((shown >> 16) & 0xff), 127.5, 0.5) << std::hex << shown;
            EXPECT_EQ(shown & 0xff00ffffu, 0xff00ffffu) << std::hex << shown;
        } else {
            EXPECT_EQ(shown, c.shown) << std::hex << shown;
        }
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

// A DXT1 block: colour 0 = pure red (0xF800), colour 1 = pure blue (0x001F), colour 0 > colour 1 picks the
// four-colour mode; index 0 (red), 1 (blue), 2 (2/3 red + 1/3 blue), 3 (1/3 red + 2/3 blue) in the four
// texels of the top row, read from the low bits up.
TEST_F(Textures, DxtOneBlockDecodesAsDirect3DDefinesIt) {
    Texture* texture = Texture::create(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    ASSERT_NE(texture, nullptr);
    const uint8_t block[8] = {0x00, 0xf8, 0x1f, 0x00, 0b11100100, 0, 0, 0};
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    std::memcpy(locked.pBits, block, 8);
    texture->UnlockRect(0);
    device->SetTexture(0, texture);
    drawQuad(-0.5f, -0.5f, 3.5f, 3.5f, 0xffffffffu);
    const auto image = pixels();
    EXPECT_EQ(at(image, 0, 0), 0xffff0000u);
    EXPECT_EQ(at(image, 1, 0), 0xff0000ffu);
    const auto near = [](uint32_t argb, int r, int b) {
        return std::abs(int((argb >> 16) & 0xff) - r) <= 2 && std::abs(int(argb & 0xff) - b) <= 2;
    };
    EXPECT_TRUE(near(at(image, 2, 0), 170, 85)) << std::hex << at(image, 2, 0);
    EXPECT_TRUE(near(at(image, 3, 0), 85, 170)) << std::hex << at(image, 3, 0);
    EXPECT_EQ(at(image, 0, 1), 0xffff0000u);  // the other rows hold index 0
    texture->Release();
}

// Direct3D's cube face addressing (the same table as OpenGL's): the major axis picks the face, and
// (sc, tc) / |ma| maps to u, v = (s + 1) / 2 with:
//   +x: sc = -z, tc = -y     -x: sc = +z, tc = -y
//   +y: sc = +x, tc = +z     -y: sc = +x, tc = -z
//   +z: sc = +x, tc = -y     -z: sc = -x, tc = -y
// Each face holds four quadrant colours; a direction is sampled and the quadrant it must hit computed.
TEST_F(Textures, CubeFacesFollowDirect3DAddressing) {
    CubeTexture* cube = nullptr;
    ASSERT_EQ(device->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    auto colour = [](int face, int quadrant) {
        return 0xff000000u | uint32_t(face * 40 + 10) << 16 | uint32_t(quadrant * 60 + 30);
    };
    for (int face = 0; face < 6; ++face) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(face), 0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const uint32_t c = colour(face, y * 2 + x);
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
            }
        cube->UnlockRect(D3DCUBEMAP_FACES(face), 0);
    }
    struct Direction {
        float x, y, z;
        int face;
        float sc, tc;  // from the table above
    };
    const Direction directions[] = {
        {1, 0.5f, 0.5f, 0, -0.5f, -0.5f},  {1, -0.5f, -0.5f, 0, 0.5f, 0.5f},
        {-1, 0.5f, 0.5f, 1, 0.5f, -0.5f},  {-1, -0.5f, 0.5f, 1, 0.5f, 0.5f},
        {0.5f, 1, 0.5f, 2, 0.5f, 0.5f},    {-0.5f, 1, -0.5f, 2, -0.5f, -0.5f},
        {0.5f, -1, 0.5f, 3, 0.5f, -0.5f},  {-0.5f, -1, -0.5f, 3, -0.5f, 0.5f},
        {0.5f, 0.5f, 1, 4, 0.5f, -0.5f},   {-0.5f, -0.5f, 1, 4, -0.5f, 0.5f},
        {0.5f, 0.5f, -1, 5, -0.5f, -0.5f}, {-0.5f, -0.5f, -1, 5, 0.5f, 0.5f},
    };
    for (const Direction& d : directions) {
        const int column = (d.sc + 1) / 2 < 0.5f ? 0 : 1, row = (d.tc + 1) / 2 < 0.5f ? 0 : 1;
        EXPECT_EQ(sampleAt(cube, d.x, d.y, d.z), colour(d.face, row * 2 + column))
            << d.x << "," << d.y << "," << d.z;
    }
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(cube->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    device->SetTexture(0, nullptr);
    cube->Release();
}

// A volume texture samples slice by w: slice s covers w in [s / depth, (s + 1) / depth).
TEST_F(Textures, VolumeSlicesAreSampledByTheThirdCoordinate) {
    VolumeTexture* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(2, 2, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr),
              D3D_OK);
    D3DLOCKED_BOX locked{};
    ASSERT_EQ(volume->LockBox(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.RowPitch, 8);
    EXPECT_EQ(locked.SlicePitch, 16);
    for (int slice = 0; slice < 4; ++slice)
        for (int texel = 0; texel < 4; ++texel) {
            const uint32_t c = 0xff000000u | uint32_t(slice * 50 + 20) << 8;
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + slice * locked.SlicePitch + texel * 4, &c, 4);
        }
    volume->UnlockBox(0);
    for (int slice = 0; slice < 4; ++slice)
        EXPECT_EQ(sampleAt(volume, 0.5f, 0.5f, (float(slice) + 0.5f) / 4),
                  0xff000000u | uint32_t(slice * 50 + 20) << 8);
    D3DVOLUME_DESC desc{};
    ASSERT_EQ(volume->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Depth, 4u);
    const D3DBOX box{0, 0, 1, 1, 2, 3};
    ASSERT_EQ(volume->LockBox(0, &locked, &box, D3DLOCK_READONLY), D3D_OK);
    uint32_t first = 0;
    std::memcpy(&first, locked.pBits, 4);
    EXPECT_EQ(first, 0xff000000u | uint32_t(2 * 50 + 20) << 8);
    volume->UnlockBox(0);
    device->SetTexture(0, nullptr);
    volume->Release();
}

// GenerateMipSubLevels rebuilds each lower level as the 2 x 2 box average of the one above.
TEST_F(Textures, GeneratedLevelsAreBoxAverages) {
    Texture* texture = Texture::create(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    std::vector<uint32_t> texels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texels[size_t(y) * 4 + x] = 0xff000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60);
    fillLevel(texture, 0, texels);
    texture->GenerateMipSubLevels();
    const auto level1 = readLevel(texture, 1);
    // Texel (1, 0) of level 1 averages x = 2, 3 and y = 0, 1: red (80 + 120) / 2 = 100, blue 30.
    EXPECT_NEAR(double((level1[1] >> 16) & 0xff), 100, 1);
    EXPECT_NEAR(double(level1[1] & 0xff), 30, 1);
    const auto level2 = readLevel(texture, 2);
    EXPECT_NEAR(double((level2[0] >> 16) & 0xff), 60, 1);
    EXPECT_NEAR(double(level2[0] & 0xff), 90, 1);
    texture->Release();
}

}  // namespace
}  // namespace gfx::testing
