// The bitmap and TGA variants real tools wrote (the shared corpus, read in place, never copied here):
// every file loads, and pixels match values worked out in the test from the file's own bytes or from a
// twin of the same picture in another encoding.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dx/image.h"

namespace dx {
namespace {

namespace fs = std::filesystem;

// The corpus lives beside the project (../shared/corpus from the source folder) unless
// DEMOPLAYER_CORPUS names another place.
fs::path corpusRoot() {
    if (const char* root = std::getenv("DEMOPLAYER_CORPUS")) return root;
    return fs::path(DP_SOURCE_DIR) / ".." / "shared" / "corpus";
}

std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Image decodeFile(const fs::path& path) {
    const auto bytes = readFile(path);
    Image image;
    std::string error;
    EXPECT_TRUE(decodeImage(bytes.data(), bytes.size(), image, error)) << path << ": " << error;
    return image;
}

uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at] | b[at + 1] << 8);
}
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return le16(b, at) | le16(b, at + 2) << 16;
}

class PictureCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        images_ = corpusRoot() / "images";
        if (!fs::exists(images_ / "bmp"))
            GTEST_SKIP() << "the shared picture corpus is not at " << images_ << " (set DEMOPLAYER_CORPUS)";
    }
    fs::path images_;
};

TEST_F(PictureCorpus, EveryBitmapAndTgaLoads) {
    int files = 0;
    for (const char* folder : {"bmp", "tga"})
        for (const auto& entry : fs::directory_iterator(images_ / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".bmp" && extension != ".tga") continue;
            const Image image = decodeFile(entry.path());
            EXPECT_GT(image.width, 0) << entry.path();
            EXPECT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4) << entry.path();
            ++files;
        }
    EXPECT_GT(files, 0);
}

// The same picture stored in several encodings decodes to the same pixels.
TEST_F(PictureCorpus, TwinEncodingsDecodeAlike) {
    const std::vector<std::vector<const char*>> twins = {
        {"bmp/rgb24.bmp", "bmp/rgb32.bmp", "bmp/rgb32bf.bmp", "bmp/rgb24prof.bmp"},
        {"bmp/pal8v4.bmp", "bmp/pal8rle.bmp", "bmp/pal8v5.bmp", "bmp/pal8os2sp.bmp"},
        {"bmp/Info_8_Bit.bmp", "bmp/Info_8_Bit_Top_Down.bmp"},
        {"bmp/V3_R5_G6_B5.bmp", "bmp/V3_R5_G6_B5_Top_Down.bmp"},
        {"tga/b5-noattrib.tga", "tga/b5-cmap.tga", "tga/b5-unused-cmap.tga"},
        {"tga/utc24.tga", "tga/ctc24.tga"},
        {"tga/ubw8.tga", "tga/cbw8.tga"},
    };
    for (const auto& group : twins) {
        const Image first = decodeFile(images_ / group[0]);
        for (size_t i = 1; i < group.size(); ++i) {
            const Image other = decodeFile(images_ / group[i]);
            EXPECT_EQ(other.width, first.width) << group[i];
            EXPECT_TRUE(other.rgba == first.rgba) << group[i] << " differs from " << group[0];
        }
    }
}

// The four origin files hold the same pixel bytes with different origin bits: each decodes as the
// top-left one mirrored across the axes its origin names.
TEST_F(PictureCorpus, TgaOriginsMirrorThePixels) {
    const Image topLeft = decodeFile(images_ / "tga/top_left.tga");
    const struct {
        const char* name;
        bool mirrorX, mirrorY;
    } cases[] = {{"tga/top_right.tga", true, false},
                 {"tga/bottom_left.tga", false, true},
                 {"tga/bottom_right.tga", true, true}};
    for (const auto& c : cases) {
        const Image image = decodeFile(images_ / c.name);
        ASSERT_EQ(image.width, topLeft.width);
        int mismatches = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                mismatches += image.pixel(c.mirrorX ? image.width - 1 - x : x,
                                          c.mirrorY ? image.height - 1 - y : y) != topLeft.pixel(x, y);
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

// OS/2's RLE24 picture is a posterised copy of rgb24.bmp (so that it forms runs): decoded, it stays
// within the posterisation's reach of the original everywhere.
TEST_F(PictureCorpus, Rle24DecodesToThePicture) {
    const Image plain = decodeFile(images_ / "bmp/rgb24.bmp");
    const Image rle = decodeFile(images_ / "bmp/rgb24rle24.bmp");
    ASSERT_EQ(rle.width, plain.width);
    ASSERT_EQ(rle.height, plain.height);
    double total = 0;
    for (size_t i = 0; i < plain.rgba.size(); ++i) total += std::abs(int(plain.rgba[i]) - int(rle.rgba[i]));
    EXPECT_LT(total / double(plain.rgba.size()), 12.0);
}

// rgb16-565.bmp: a 40-byte header with BI_BITFIELDS masks f800/07e0/001f, rows bottom-up, each padded to
// four bytes. The top-left pixel is the first of the last stored row; channels scale as v * 255 / max.
TEST_F(PictureCorpus, BitFieldPixelsScaleAsWorkedOut) {
    const auto bytes = readFile(images_ / "bmp/rgb16-565.bmp");
    ASSERT_EQ(le32(bytes, 14), 40u);
    ASSERT_EQ(le32(bytes, 30), 3u);
    ASSERT_EQ(le32(bytes, 54), 0xf800u);
    const uint32_t width = le32(bytes, 18), height = le32(bytes, 22), offset = le32(bytes, 10);
    const size_t stride = (width * 2 + 3) / 4 * 4;
    const Image image = decodeFile(images_ / "bmp/rgb16-565.bmp");
    for (uint32_t x : {0u, 5u, width - 1}) {
        const uint32_t v = le16(bytes, offset + (height - 1) * stride + x * 2);
        const uint32_t expected = 0xff000000u | ((v >> 11) * 255 / 31) << 16 |
                                  (((v >> 5) & 63) * 255 / 63) << 8 | ((v & 31) * 255 / 31);
        EXPECT_EQ(image.pixel(int(x), 0), expected) << x;
    }
}

// rgba32abf.bmp (BI_ALPHABITFIELDS) and rgba32.bmp (V5 masks) keep the alpha their masks name: the
// first stored pixel is the bottom-left one.
TEST_F(PictureCorpus, AlphaMasksCarryAlpha) {
    for (const char* name : {"bmp/rgba32abf.bmp", "bmp/rgba32.bmp"}) {
        const auto bytes = readFile(images_ / name);
        const uint32_t header = le32(bytes, 14), offset = le32(bytes, 10), height = le32(bytes, 22);
        const size_t masks = header == 40 ? 54 : 14 + 40;
        const uint32_t alphaMask = le32(bytes, masks + 12);
        ASSERT_NE(alphaMask, 0u) << name;
        const uint32_t pixel = le32(bytes, offset);
        uint32_t shift = 0;
        while (!((alphaMask >> shift) & 1)) ++shift;
        const Image image = decodeFile(images_ / name);
        EXPECT_EQ(image.fileChannels, 4) << name;
        EXPECT_EQ(image.pixel(0, int(height) - 1) >> 24, (pixel & alphaMask) >> shift) << name;
    }
}

// A 2-bit palette: pal2.bmp holds four grey entries; the top-left pixel's index is the top two bits of
// the first byte of the last stored row.
TEST_F(PictureCorpus, TwoBitPalettes) {
    const auto bytes = readFile(images_ / "bmp/pal2.bmp");
    ASSERT_EQ(le16(bytes, 28), 2u);
    const uint32_t width = le32(bytes, 18), height = le32(bytes, 22), offset = le32(bytes, 10);
    const size_t stride = (width * 2 + 31) / 32 * 4;
    const uint32_t index = bytes[offset + (height - 1) * stride] >> 6;
    const size_t entry = 14 + 40 + index * 4;
    const uint32_t expected =
        0xff000000u | uint32_t(bytes[entry + 2]) << 16 | uint32_t(bytes[entry + 1]) << 8 | bytes[entry];
    EXPECT_EQ(decodeFile(images_ / "bmp/pal2.bmp").pixel(0, 0), expected);
}

// A TGA with a colour map it does not use (true colour, 16 bits): the map is skipped, the pixels read
// after it. The first stored pixel is the bottom-left one (origin bit clear).
TEST_F(PictureCorpus, UnusedTgaColourMapIsSkipped) {
    const auto bytes = readFile(images_ / "tga/b5-unused-cmap.tga");
    ASSERT_EQ(bytes[1], 1);  // a colour map is present
    ASSERT_EQ(bytes[2], 2);  // true colour
    const uint32_t mapLength = le16(bytes, 5), mapBytes = (bytes[7] + 7) / 8, height = le16(bytes, 14);
    const uint32_t v = le16(bytes, 18 + bytes[0] + mapLength * mapBytes);
    const uint32_t expected = 0xff000000u | (((v >> 10) & 31) * 255 / 31) << 16 |
                              (((v >> 5) & 31) * 255 / 31) << 8 | ((v & 31) * 255 / 31);
    EXPECT_EQ(decodeFile(images_ / "tga/b5-unused-cmap.tga").pixel(0, int(height) - 1), expected);
}

// Arithmetic-coded JPEGs decode; 12-bit ones are refused with a message that says so.
TEST_F(PictureCorpus, JpegVariants) {
    const Image arithmetic = decodeFile(images_ / "jpeg/testimgari.jpg");
    const Image baseline = decodeFile(images_ / "jpeg/testorig.jpg");
    EXPECT_EQ(arithmetic.width, baseline.width);
    const auto bytes = readFile(images_ / "jpeg/monkey12.jpg");
    Image image;
    std::string error;
    EXPECT_FALSE(decodeImage(bytes.data(), bytes.size(), image, error));
    EXPECT_NE(error.find("precision 12"), std::string::npos) << error;
}

// PngSuite's damaged files are refused, each with a message.
TEST_F(PictureCorpus, DamagedPngsAreRefusedWithAReason) {
    for (const auto& entry : fs::directory_iterator(images_ / "png-corrupt")) {
        const auto bytes = readFile(entry.path());
        Image image;
        std::string error;
        EXPECT_FALSE(decodeImage(bytes.data(), bytes.size(), image, error)) << entry.path();
        EXPECT_FALSE(error.empty()) << entry.path();
        EXPECT_TRUE(image.rgba.empty());
    }
}

}  // namespace
}  // namespace dx
