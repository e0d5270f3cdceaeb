// DDS files: what the writer writes the reader reads back (2D with mips, a cube, a volume), the corpus
// files of other tools load as their headers say, and damaged files are refused with a reason.

#include "platform/dx/dds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../common/headless_device.h"
#include "platform/dx/texture_io.h"
#include "platform/gfx/cube_texture.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/volume_texture.h"

namespace dx {
namespace {

namespace fs = std::filesystem;

class Dds : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_NE(test::headlessContext(error), nullptr) << error;
    }
};

uint32_t faceTexel(uint32_t face, uint32_t level, uint32_t x, uint32_t y) {
    return 0xff000000u | (face * 40 + level * 7) << 16 | (x * 16) << 8 | (y * 16);
}

// A cube of 8 x 8 faces with a full chain, each texel telling its face, level and place, saved as DDS and
// loaded again: every level of every face comes back as it was.
TEST_F(Dds, SavedCubeLoadsBackTexelForTexel) {
    gfx::CubeTexture* cube = gfx::CubeTexture::create(8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->GetLevelCount(), 4u);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 4; ++level) {
            gfx::D3DLOCKED_RECT locked{};
            ASSERT_EQ(cube->LockRect(gfx::D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0), D3D_OK);
            const uint32_t edge = 8 >> level;
            for (uint32_t y = 0; y < edge; ++y)
                for (uint32_t x = 0; x < edge; ++x) {
                    const uint32_t texel = faceTexel(face, level, x, y);
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
                }
            cube->UnlockRect(gfx::D3DCUBEMAP_FACES(face), level);
        }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(saveTextureToMemory(D3DXIFF_DDS, cube, file, error)) << error;
    EXPECT_EQ(file.size(), 128u + 6 * 4 * (64 + 16 + 4 + 1));

    gfx::CubeTexture* loaded = createCubeTextureFromFileInMemory(file.data(), file.size(), error);
    ASSERT_NE(loaded, nullptr) << error;
    ASSERT_EQ(loaded->GetLevelCount(), 4u);
    EXPECT_EQ(loaded->format(), D3DFMT_A8R8G8B8);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 4; ++level) {
            gfx::D3DLOCKED_RECT locked{};
            ASSERT_EQ(
                loaded->LockRect(gfx::D3DCUBEMAP_FACES(face), level, &locked, nullptr, D3DLOCK_READONLY),
                D3D_OK);
            const uint32_t edge = 8 >> level;
            for (uint32_t y = 0; y < edge; ++y)
                for (uint32_t x = 0; x < edge; ++x) {
                    uint32_t texel = 0;
                    std::memcpy(&texel, static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
                    ASSERT_EQ(texel, faceTexel(face, level, x, y))
                        << face << "/" << level << " " << x << "," << y;
                }
            loaded->UnlockRect(gfx::D3DCUBEMAP_FACES(face), level);
        }
    loaded->Release();
    cube->Release();
}

// A DXT5 2D chain and an L8 volume go through writer and reader unchanged; the writer names the formats
// as DDS headers do (FourCC for DXT, masks for L8).
TEST_F(Dds, WriterAndReaderAgreeOnFormatsAndShapes) {
    DdsImage dxt;
    dxt.format = D3DFMT_DXT5;
    dxt.width = 8;
    dxt.height = 4;
    dxt.levels = 2;
    dxt.surfaces = {std::vector<uint8_t>(32), std::vector<uint8_t>(16)};
    for (size_t i = 0; i < 32; ++i) dxt.surfaces[0].writable()[i] = uint8_t(i * 3);
    for (size_t i = 0; i < 16; ++i) dxt.surfaces[1].writable()[i] = uint8_t(200 - i);
    DdsImage volume;
    volume.type = D3DRTYPE_VOLUMETEXTURE;
    volume.format = D3DFMT_L8;
    volume.width = 3;  // rows of 3 bytes in the file, padded to 4 in the locked layout
    volume.height = 2;
    volume.depth = 2;
    volume.surfaces = {std::vector<uint8_t>(16)};
    for (size_t i = 0; i < 16; ++i) volume.surfaces[0].writable()[i] = i % 4 == 3 ? 0 : uint8_t(i + 1);
    for (const DdsImage* image : {&dxt, &volume}) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(writeDds(*image, bytes, error)) << error;
        DdsImage back;
        ASSERT_TRUE(readDds(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_EQ(back.type, image->type);
        EXPECT_EQ(back.format, image->format);
        EXPECT_EQ(back.width, image->width);
        EXPECT_EQ(back.depth, image->depth);
        EXPECT_EQ(back.levels, image->levels);
        EXPECT_EQ(back.surfaces, image->surfaces);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    writeDds(dxt, bytes, error);
    EXPECT_EQ(std::string(bytes.begin() + 84, bytes.begin() + 88), "DXT5");
    writeDds(volume, bytes, error);
    EXPECT_EQ(bytes.size(), 128u + 3 * 2 * 2);
}

// Read with DdsLevels::InFile, the levels whose file rows are the device's layout refer to the file's
// bytes; 24-bit pixels (widened) and rows the device pads are copies. The surfaces hold the same bytes
// as a read that copies every level.
TEST_F(Dds, LevelsInTheDeviceLayoutAreReadInPlace) {
    DdsImage dxt;
    dxt.format = D3DFMT_DXT5;
    dxt.width = 8;
    dxt.height = 4;
    dxt.levels = 2;
    dxt.surfaces = {std::vector<uint8_t>(32), std::vector<uint8_t>(16)};
    for (size_t i = 0; i < 32; ++i) dxt.surfaces[0].writable()[i] = uint8_t(i * 5 + 1);
    for (size_t i = 0; i < 16; ++i) dxt.surfaces[1].writable()[i] = uint8_t(90 + i);
    DdsImage padded;  // L8 rows of 3 bytes, 4 apart in the device's layout
    padded.format = D3DFMT_L8;
    padded.width = 3;
    padded.height = 2;
    padded.surfaces = {std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}};
    std::vector<uint8_t> dxtFile, paddedFile, rgbFile;
    std::string error;
    ASSERT_TRUE(writeDds(dxt, dxtFile, error)) << error;
    ASSERT_TRUE(writeDds(padded, paddedFile, error)) << error;
    // The same 2 x 2 picture as 24-bit pixels: the header of an X8R8G8B8 file with 24-bit masks.
    DdsImage wide;
    wide.format = D3DFMT_X8R8G8B8;
    wide.width = wide.height = 2;
    wide.surfaces = {std::vector<uint8_t>{1, 2, 3, 0xff, 4, 5, 6, 0xff, 7, 8, 9, 0xff, 10, 11, 12, 0xff}};
    ASSERT_TRUE(writeDds(wide, rgbFile, error)) << error;
    const uint32_t bits = 24;
    std::memcpy(&rgbFile[88], &bits, 4);
    std::vector<uint8_t> narrowed(rgbFile.begin(), rgbFile.begin() + 128);
    for (size_t texel = 0; texel < 4; ++texel)
        for (size_t channel = 0; channel < 3; ++channel)
            narrowed.push_back(rgbFile[128 + texel * 4 + channel]);

    struct Case {
        const char* name;
        const std::vector<uint8_t>* file;
        bool inPlace;
    };
    for (const Case& c : {Case{"DXT5", &dxtFile, true}, Case{"padded L8", &paddedFile, false},
                          Case{"24-bit", &narrowed, false}}) {
        DdsImage copied, borrowed;
        ASSERT_TRUE(readDds(c.file->data(), c.file->size(), copied, error)) << c.name << ": " << error;
        ASSERT_TRUE(readDds(c.file->data(), c.file->size(), borrowed, error, DdsLevels::InFile))
            << c.name << ": " << error;
        EXPECT_EQ(borrowed.surfaces, copied.surfaces) << c.name;
        const uint8_t* begin = c.file->data();
        const uint8_t* end = begin + c.file->size();
        for (const SurfaceBytes& surface : borrowed.surfaces) {
            EXPECT_EQ(surface.isBorrowed(), c.inPlace) << c.name;
            EXPECT_EQ(surface.data() >= begin && surface.data() < end, c.inPlace) << c.name;
        }
        for (const SurfaceBytes& surface : copied.surfaces) EXPECT_FALSE(surface.isBorrowed()) << c.name;
    }
    // A borrowed surface asked for writing becomes a copy: the file's bytes stay as they were.
    DdsImage image;
    ASSERT_TRUE(readDds(dxtFile.data(), dxtFile.size(), image, error, DdsLevels::InFile));
    const std::vector<uint8_t> before = dxtFile;
    image.surfaces[0].writable()[0] ^= 0xff;
    EXPECT_FALSE(image.surfaces[0].isBorrowed());
    EXPECT_EQ(dxtFile, before);
    EXPECT_EQ(image.surfaces[0][0], uint8_t(before[128] ^ 0xff));
}

// Every prefix of a valid file, and headers that promise more than any file holds, are refused with a
// reason and never read past the bytes (the sanitizer build watches).
TEST_F(Dds, TruncatedAndHostileFilesAreRefused) {
    DdsImage image;
    image.format = D3DFMT_A8R8G8B8;
    image.width = 4;
    image.height = 4;
    image.levels = 3;
    image.surfaces = {std::vector<uint8_t>(64, 1), std::vector<uint8_t>(16, 2), std::vector<uint8_t>(4, 3)};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeDds(image, bytes, error));
    for (size_t length = 0; length < bytes.size(); ++length) {
        DdsImage back;
        std::string why;
        EXPECT_FALSE(readDds(bytes.data(), length, back, why)) << length;
        EXPECT_FALSE(why.empty()) << length;
    }
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(&copy[at], &value, 4);
        return copy;
    };
    const struct {
        std::vector<uint8_t> file;
        const char* says;
    } hostile[] = {
        {patched(12, 0x4000000), "DDS picture is"},  // a height far beyond any texture
        {patched(16, 16384), "data ends"},           // a plausible width the bytes do not hold
        {patched(4, 99), "header size"},
        {patched(80, 0x4), "FourCC"},                // FourCC flag with a code of 0
        {patched(112, 0x200 | 0x400), "six faces"},  // a cube with one face
    };
    for (const auto& h : hostile) {
        DdsImage back;
        std::string why;
        EXPECT_FALSE(readDds(h.file.data(), h.file.size(), back, why));
        EXPECT_NE(why.find(h.says), std::string::npos) << why;
        EXPECT_TRUE(back.surfaces.empty());
    }
}

fs::path corpusDds() {
    if (const char* root = std::getenv("DEMOPLAYER_CORPUS")) return fs::path(root) / "dds";
    return fs::path(DP_SOURCE_DIR) / ".." / "shared" / "corpus" / "dds";
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// DDS files of other tools: a DXT1 cube, a 747 x 600 DXT1 chain of 10 levels, a DXT3 picture, 24- and
// 32-bit RGB, a 32-cubed volume.
TEST_F(Dds, CorpusFilesLoadAsTheirHeadersSay) {
    if (!fs::exists(corpusDds())) GTEST_SKIP() << "the shared DDS corpus is not at " << corpusDds();
    const struct {
        const char* name;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        uint32_t width, height, depth, levels;
    } files[] = {
        {"LobbyCube.dds", D3DRTYPE_CUBETEXTURE, D3DFMT_DXT1, 256, 256, 1, 1},
        {"RifleStock1Bump.dds", D3DRTYPE_TEXTURE, D3DFMT_DXT1, 747, 600, 1, 10},
        {"tree01S.dds", D3DRTYPE_TEXTURE, D3DFMT_DXT3, 208, 256, 1, 1},
        {"SmallTexture.dds", D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, 2, 2, 1, 1},
        {"rainbow.dds", D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, 128, 1, 1, 1},
        {"smallnoise3d.dds", D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, 32, 32, 32, 1},
    };
    for (const auto& f : files) {
        const auto bytes = readFile(corpusDds() / f.name);
        DdsImage image;
        std::string error;
        ASSERT_TRUE(readDds(bytes.data(), bytes.size(), image, error)) << f.name << ": " << error;
        EXPECT_EQ(image.type, f.type) << f.name;
        EXPECT_EQ(image.format, f.format) << f.name;
        EXPECT_EQ(image.width, f.width) << f.name;
        EXPECT_EQ(image.height, f.height) << f.name;
        EXPECT_EQ(image.depth, f.depth) << f.name;
        EXPECT_EQ(image.levels, f.levels) << f.name;
    }
    // SmallTexture.dds stores 2 x 2 B, G, R triples; widened, each gains an opaque fourth byte.
    const auto small = readFile(corpusDds() / "SmallTexture.dds");
    DdsImage image;
    std::string error;
    ASSERT_TRUE(readDds(small.data(), small.size(), image, error));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(image.surfaces[0][size_t(i) * 4], small[128 + size_t(i) * 3]);
        EXPECT_EQ(image.surfaces[0][size_t(i) * 4 + 2], small[128 + size_t(i) * 3 + 2]);
        EXPECT_EQ(image.surfaces[0][size_t(i) * 4 + 3], 0xff);
    }
    // Through the loaders: the cube and the volume as such, the non-power-of-two chain rounded up.
    const auto cubeBytes = readFile(corpusDds() / "LobbyCube.dds");
    gfx::CubeTexture* cube = createCubeTextureFromFileInMemory(cubeBytes.data(), cubeBytes.size(), error);
    ASSERT_NE(cube, nullptr) << error;
    EXPECT_EQ(cube->format(), D3DFMT_DXT1);
    cube->Release();
    const auto volumeBytes = readFile(corpusDds() / "smallnoise3d.dds");
    gfx::VolumeTexture* volume =
        createVolumeTextureFromFileInMemory(volumeBytes.data(), volumeBytes.size(), error);
    ASSERT_NE(volume, nullptr) << error;
    volume->Release();
    const auto rifle = readFile(corpusDds() / "RifleStock1Bump.dds");
    gfx::Texture* texture = createTextureFromFileInMemory(rifle.data(), rifle.size(), error);
    ASSERT_NE(texture, nullptr) << error;
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 1024u);
    EXPECT_EQ(desc.Height, 1024u);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    texture->Release();
}

}  // namespace
}  // namespace dx
