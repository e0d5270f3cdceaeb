#include "platform/dx/texture_io.h"

#include <gtest/gtest.h>

#include <stb/stb_image_write.h>
#include <cstring>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "../../common/headless_device.h"
#include "platform/dx/dds.h"
#include "platform/dx/image.h"
#include "platform/dx/pixel_codec.h"
#include "platform/gfx/texture.h"

namespace dx {
namespace {

std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb)
        rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)});
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, width, height, 4, rgba.data(), width * 4);
    return png;
}

TEST(TextureFromImage, HasAFullMipChainAndRejectsGarbage) {
    std::string error;
    ASSERT_NE(test::headlessContext(error), nullptr) << error;
    const auto png = encodePng(8, 2, std::vector<uint32_t>(16, 0xff808080u));
    gfx::Texture* texture = createTextureFromFileInMemory(png.data(), png.size(), error);
    ASSERT_NE(texture, nullptr) << error;
    ASSERT_EQ(texture->GetLevelCount(), 4u);  // 8x2, 4x1, 2x1, 1x1
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(1, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelDesc(4, &desc), D3DERR_INVALIDCALL);
    texture->AddRef();
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(texture->Release(), 0u);

    const char garbage[] = "this is not a picture";
    std::string why;
    EXPECT_EQ(createTextureFromFileInMemory(garbage, sizeof garbage, why), nullptr);
    EXPECT_NE(why.find("decode"), std::string::npos) << why;
}

}  // namespace
}  // namespace dx

namespace dx {
namespace {

class TextureLoading : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_NE(test::headlessContext(error), nullptr) << error;
    }
    static std::vector<uint32_t> level(gfx::Texture* texture, uint32_t index) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(index, &desc);
        std::vector<uint32_t> out(size_t(desc.Width) * desc.Height);
        gfx::D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(index, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(&out[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        desc.Width * 4);
        texture->UnlockRect(index);
        return out;
    }
};

std::vector<uint8_t> encodeRgbPng(int width, int height, const std::vector<uint32_t>& rgb) {
    std::vector<uint8_t> pixels;
    for (uint32_t p : rgb) pixels.insert(pixels.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    std::vector<uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, width, height, 3, pixels.data(), width * 3);
    return png;
}

// Sizes of 0 (or D3DX_DEFAULT) round the file's size up to powers of two; NONPOW2 keeps it; the mip
// count asked for is what the texture has.
TEST_F(TextureLoading, SizesAndMipCounts) {
    const auto png = encodeRgbPng(3, 5, std::vector<uint32_t>(15, 0x808080u));
    std::string error;
    gfx::Texture* rounded =
        createTextureFromFileInMemoryEx(png.data(), png.size(), 0, 0, 4, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, error);
    ASSERT_NE(rounded, nullptr) << error;
    D3DSURFACE_DESC desc{};
    rounded->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);  // the file has no alpha and no key was given
    EXPECT_EQ(rounded->GetLevelCount(), 4u);
    EXPECT_EQ(level(rounded, 3)[0] & 0xffffffu, 0x808080u);  // a flat picture stays flat down the chain
    rounded->Release();
    D3DXIMAGE_INFO info{};
    gfx::Texture* kept = createTextureFromFileInMemoryEx(
        png.data(), png.size(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, error);
    ASSERT_NE(kept, nullptr) << error;
    kept->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 5u);
    EXPECT_EQ(kept->GetLevelCount(), 1u);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    kept->Release();
}

// The triangle filter widening [black, white] to four texels: destination centres fall on source
// positions -0.25, 0.25, 0.75, 1.25, so the values are 0, 255/4, 255 * 3/4, 255 (edges clamp).
TEST_F(TextureLoading, ResizeUsesATriangleFilter) {
    const auto png = encodeRgbPng(2, 1, {0x000000u, 0xffffffu});
    std::string error;
    gfx::Texture* texture =
        createTextureFromFileInMemoryEx(png.data(), png.size(), 4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, error);
    ASSERT_NE(texture, nullptr) << error;
    const auto texels = level(texture, 0);
    const double expected[4] = {0, 63.75, 191.25, 255};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(double(texels[size_t(i)] & 0xff), expected[i], 1.0) << i;
    texture->Release();
}

// The colour key turns opaque black texels into transparent black; an alpha-less file is stored with
// alpha so that the key can act. Near-black stays.
TEST_F(TextureLoading, ColourKeyMakesOpaqueBlackTransparent) {
    const auto png = encodeRgbPng(4, 1, {0x000000u, 0xff0000u, 0x010101u, 0x000000u});
    std::string error;
    gfx::Texture* texture =
        createTextureFromFileInMemoryEx(png.data(), png.size(), 0, 0, 4, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0xff000000u, nullptr, error);
    ASSERT_NE(texture, nullptr) << error;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(level(texture, 0), (std::vector<uint32_t>{0x00000000u, 0xffff0000u, 0xff010101u, 0x00000000u}));
    texture->Release();
}

// A DXT1 file keeps its format; a black end point in a block lets the key reach it, and the block is
// re-encoded with DXT1's transparent black where the key matched. Asked for A8R8G8B8, the blocks decode.
TEST_F(TextureLoading, DxtFilesKeepTheirFormatAndTakeTheKey) {
    DdsImage image;
    image.format = D3DFMT_DXT1;
    image.width = image.height = 4;
    // Colour 0 red, colour 1 black (four-colour mode); the top row uses index 1 (black), the rest 0.
    image.surfaces = {{0x00, 0xf8, 0x00, 0x00, 0b01010101, 0, 0, 0}};
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(writeDds(image, file, error));
    gfx::Texture* keyed = createTextureFromFileInMemoryEx(file.data(), file.size(), 0, 0, 1, 0,
                                                          D3DFMT_FROM_FILE, D3DPOOL_DEFAULT, D3DX_DEFAULT,
                                                          D3DX_DEFAULT, 0xff000000u, nullptr, error);
    ASSERT_NE(keyed, nullptr) << error;
    EXPECT_EQ(keyed->format(), D3DFMT_DXT1);
    gfx::D3DLOCKED_RECT locked{};
    ASSERT_EQ(keyed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t argb[16];
    decodeDxtBlock(D3DFMT_DXT1, static_cast<const uint8_t*>(locked.pBits), argb);
    keyed->UnlockRect(0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(argb[i], 0x00000000u) << i;
    for (int i = 4; i < 16; ++i) EXPECT_EQ(argb[i], 0xffff0000u) << i;
    keyed->Release();

    // Two blocks: the first has no black end point; the second has black as colour 0 (three-colour mode,
    // colour 1 white) and uses it in its left column only.
    image.width = 8;
    image.surfaces = {{0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0, 0x00, 0x00, 0xff, 0xff, 0x55, 0x55, 0x55, 0x55}};
    for (int row = 0; row < 4; ++row) image.surfaces[0].writable()[12 + row] = 0b01010100;
    std::vector<uint8_t> second;
    ASSERT_TRUE(writeDds(image, second, error));
    gfx::Texture* keyedSecond = createTextureFromFileInMemoryEx(
        second.data(), second.size(), 0, 0, 1, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT, D3DX_DEFAULT,
        D3DX_DEFAULT, 0xff000000u, nullptr, error);
    ASSERT_NE(keyedSecond, nullptr) << error;
    ASSERT_EQ(keyedSecond->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t first[16], last[16];
    decodeDxtBlock(D3DFMT_DXT1, static_cast<const uint8_t*>(locked.pBits), first);
    decodeDxtBlock(D3DFMT_DXT1, static_cast<const uint8_t*>(locked.pBits) + 8, last);
    keyedSecond->UnlockRect(0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(first[i], 0xffff0000u) << i;
        EXPECT_EQ(last[i], i % 4 == 0 ? 0x00000000u : 0xffffffffu) << i;
    }
    keyedSecond->Release();
    image.width = 4;

    gfx::Texture* converted =
        createTextureFromFileInMemoryEx(file.data(), file.size(), 0, 0, 1, 0, D3DFMT_A8R8G8B8,
                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, error);
    ASSERT_NE(converted, nullptr) << error;
    const auto texels = level(converted, 0);
    EXPECT_EQ(texels[0], 0xff000000u);
    EXPECT_EQ(texels[4], 0xffff0000u);
    converted->Release();
}

// The raw bytes of one level as the texture holds them (whole rows of texels or blocks).
std::vector<uint8_t> levelBytes(gfx::Texture* texture, uint32_t index) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(index, &desc);
    const bool blocks = texture->gl().compressed;
    const uint32_t rows = blocks ? (desc.Height + 3) / 4 : desc.Height;
    gfx::D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(index, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint8_t> out(static_cast<uint8_t*>(locked.pBits),
                             static_cast<uint8_t*>(locked.pBits) + size_t(locked.Pitch) * rows);
    texture->UnlockRect(index);
    return out;
}

// The level of a DDS file whose texels the key changes becomes the loader's own copy; the levels it does
// not change go to the texture straight from the file's bytes. Either way the texture holds what keying
// the file's texels gives, the untouched levels and blocks byte for byte as the file has them, and the
// file's bytes are never written.
TEST_F(TextureLoading, KeyedLevelsAreCopiesAndTheFileStaysAsItWas) {
    // DXT1, 8 x 8 with two levels. Level 0: block 0 has red and black end points (four-colour mode) and
    // black on its top row; blocks 1-3 have green and blue end points. Level 1: white and blue.
    const std::vector<uint8_t> keyedBlock{0x00, 0xf8, 0x00, 0x00, 0b01010101, 0, 0, 0};
    const std::vector<uint8_t> plainBlock{0xe0, 0x07, 0x1f, 0x00, 0b11100100, 0b00011011, 0xff, 0x55};
    const std::vector<uint8_t> lowerBlock{0xff, 0xff, 0x1f, 0x00, 0b01010101, 0b10101010, 0b11111111, 0};
    DdsImage dxt;
    dxt.format = D3DFMT_DXT1;
    dxt.width = dxt.height = 8;
    dxt.levels = 2;
    std::vector<uint8_t> top = keyedBlock;
    for (int i = 0; i < 3; ++i) top.insert(top.end(), plainBlock.begin(), plainBlock.end());
    dxt.surfaces = {top, lowerBlock};
    // A8R8G8B8, 2 x 2 with two levels: opaque black in level 0 only (and a half-transparent black that
    // is not the key).
    DdsImage argb;
    argb.format = D3DFMT_A8R8G8B8;
    argb.width = argb.height = 2;
    argb.levels = 2;
    auto texels = [](std::initializer_list<uint32_t> values) {
        std::vector<uint8_t> bytes;
        for (uint32_t v : values)
            bytes.insert(bytes.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        return bytes;
    };
    argb.surfaces = {texels({0xff000000u, 0xffffffffu, 0x80000000u, 0xff010000u}), texels({0xff102030u})};

    for (const DdsImage* image : {&dxt, &argb}) {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(writeDds(*image, file, error)) << error;
        const std::vector<uint8_t> before = file;
        gfx::Texture* texture = createTextureFromFileInMemoryEx(
            file.data(), file.size(), 0, 0, D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE, D3DPOOL_DEFAULT,
            D3DX_DEFAULT, D3DX_DEFAULT, 0xff000000u, nullptr, error);
        ASSERT_NE(texture, nullptr) << error;
        EXPECT_EQ(file, before) << "the load wrote into the file's bytes";
        ASSERT_EQ(texture->GetLevelCount(), 2u);
        const SurfaceBytes& lower = image->surfaces[1];
        EXPECT_EQ(levelBytes(texture, 1), std::vector<uint8_t>(lower.data(), lower.data() + lower.size()))
            << "the unkeyed level changed";
        if (image == &dxt) {
            const std::vector<uint8_t> level0 = levelBytes(texture, 0);
            ASSERT_EQ(level0.size(), top.size());
            EXPECT_TRUE(std::equal(level0.begin() + 8, level0.end(), top.begin() + 8))
                << "blocks 1-3 changed";
            uint32_t decoded[16];
            decodeDxtBlock(D3DFMT_DXT1, level0.data(), decoded);
            for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], i < 4 ? 0x00000000u : 0xffff0000u) << i;
        } else {
            EXPECT_EQ(level(texture, 0),
                      (std::vector<uint32_t>{0x00000000u, 0xffffffffu, 0x80000000u, 0xff010000u}));
        }
        texture->Release();
    }
}

// Damaged files of every picture format: each prefix of a valid file (and a few bytes of garbage) gives
// no texture and a reason, never a crash.
TEST_F(TextureLoading, TruncatedPicturesGiveAReasonAndNoTexture) {
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 37);
    auto sink = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    std::vector<uint8_t> png, bmp, tga, jpg;
    stbi_write_png_to_func(sink, &png, 8, 8, 3, rgb.data(), 24);
    stbi_write_bmp_to_func(sink, &bmp, 8, 8, 3, rgb.data());
    stbi_write_tga_to_func(sink, &tga, 8, 8, 3, rgb.data());
    stbi_write_jpg_to_func(sink, &jpg, 8, 8, 3, rgb.data(), 90);
    for (const auto* file : {&png, &bmp, &tga, &jpg}) {
        std::string error;
        gfx::Texture* whole = createTextureFromFileInMemory(file->data(), file->size(), error);
        ASSERT_NE(whole, nullptr) << error;
        whole->Release();
        // Cut inside the header and inside the pixels.
        for (size_t length : {size_t(1), size_t(10), size_t(17), file->size() / 2}) {
            std::string why;
            gfx::Texture* texture = createTextureFromFileInMemory(file->data(), length, why);
            if (texture) {
                // A cut inside JPEG entropy data decodes with the rest grey, as libjpeg does: still a
                // picture.
                EXPECT_EQ(file, &jpg) << "format "
                                      << (file == &png   ? "png"
                                          : file == &bmp ? "bmp"
                                                         : "tga")
                                      << " length " << length;
                texture->Release();
                continue;
            }
            EXPECT_FALSE(why.empty()) << length;
        }
    }
}

}  // namespace
}  // namespace dx

namespace dx {
namespace {

// Headers that promise large pictures in a few bytes are refused with a reason before any pixel memory
// is taken: an uncompressed bitmap whose rows are missing, a TGA whose runs cannot fill it.
TEST(HostilePictures, HugeHeadersOverFewBytesAreRefused) {
    std::vector<uint8_t> bmp(54 + 16, 0);
    bmp[0] = 'B', bmp[1] = 'M';
    bmp[10] = 54;
    bmp[14] = 40;
    const int32_t side = 8000;
    std::memcpy(&bmp[18], &side, 4);
    std::memcpy(&bmp[22], &side, 4);
    bmp[26] = 1;
    bmp[28] = 24;
    std::vector<uint8_t> tga(18 + 4, 0);
    tga[2] = 10;  // run-length true colour
    tga[12] = tga[13] = tga[14] = tga[15] = 0x1f;
    tga[16] = 24;
    for (const auto* file : {&bmp, &tga}) {
        Image image;
        std::string error;
        EXPECT_FALSE(decodeImage(file->data(), file->size(), image, error));
        EXPECT_TRUE(error.find("truncated") != std::string::npos || error.find(" end ") != std::string::npos)
            << error;
        EXPECT_TRUE(image.rgba.empty());
    }
}

}  // namespace
}  // namespace dx
