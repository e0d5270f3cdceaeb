/*
 * Tests dx::decodeImage, which reads a whole encoded picture from memory into a dx::Image holding
 * width, height, the file's channel count and RGBA bytes, read back through pixel(x, y) as one
 * ARGB word. The inputs are PNG and JPEG pictures that stb_image_write encodes in memory, small
 * BMP, TGA and PNG files from the fuzz corpus, and PPM or PGM headers written by hand. Failing
 * input must return false with a non-empty error that mentions the expected word.
 */
#include "platform/dx/image.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Turns a header written as text into bytes; a string made from a literal ends at its first NUL,
// so binary pixel bytes are appended separately.
std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A flat picture of `argb` as PNG (with alpha) or JPEG (three channels).
std::vector<uint8_t> encode(bool jpeg, int width, int height, uint32_t argb) {
    // JPEG is written with three channels, so alpha exists only in the PNG.
    const int channels = jpeg ? 3 : 4;
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        // Red is taken from bits 16-23, green from 8-15 and blue from 0-7, with alpha from the top
        // byte appended for PNG. For 0x80c04020 this writes R 0xc0, G 0x40, B 0x20, A 0x80.
        pixels.insert(pixels.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)});
        if (!jpeg) pixels.push_back(uint8_t(argb >> 24));
    }
    std::vector<uint8_t> out;
    // stb calls this with each chunk of encoded bytes; the context is the output vector, so the
    // chunks are appended in order. The lambda captures nothing, so it converts to the plain
    // function pointer stb expects.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    // JPEG at quality 100 to keep the colour error small; PNG rows are tightly packed, width *
    // channels bytes each.
    if (jpeg)
        stbi_write_jpg_to_func(append, &out, width, height, channels, pixels.data(), 100);
    else
        stbi_write_png_to_func(append, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

TEST(DecodeImage, JpegAndPngArriveAsTopDownRgba) {
    dx::Image image;
    std::string error;
    // PNG is lossless, so pixel (4, 2), the last pixel of the 5 x 3 picture, must come back
    // exactly as encoded, alpha included.
    const auto png = encode(false, 5, 3, 0x80c04020u);
    ASSERT_TRUE(dx::decodeImage(png.data(), png.size(), image, error)) << error;
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.fileChannels, 4);
    EXPECT_EQ(image.pixel(4, 2), 0x80c04020u);

    const auto jpeg = encode(true, 16, 16, 0xff3080c0u);
    ASSERT_TRUE(dx::decodeImage(jpeg.data(), jpeg.size(), image, error)) << error;
    EXPECT_EQ(image.fileChannels, 3);
    // Four bytes per pixel are stored even though the file has three channels: 16 * 16 * 4 = 1024.
    ASSERT_EQ(image.rgba.size(), 16u * 16u * 4u);
    // A flat colour survives JPEG within a step or two per channel.
    const uint32_t p = image.pixel(7, 9);
    // The three-channel JPEG comes back fully opaque.
    EXPECT_EQ(p >> 24, 0xffu);
    EXPECT_NEAR(int((p >> 16) & 0xff), 0x30, 2);
    EXPECT_NEAR(int((p >> 8) & 0xff), 0x80, 2);
    EXPECT_NEAR(int(p & 0xff), 0xc0, 2);
}

// The small pictures of the decoder's fuzz corpus: 4 x 3 pixels whose first pixel is (0, 255, 128).
TEST(DecodeImage, ReadsBmpAndTga) {
    // The three formats hold the same 4 x 3 picture, so one set of expectations covers them all.
    for (const char* name : {"tiny.bmp", "tiny.tga", "tiny.png"}) {
        std::ifstream file(std::string(DP_SOURCE_DIR "/fuzz/dx/corpus/") + name, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        dx::Image image;
        std::string error;
        ASSERT_TRUE(dx::decodeImage(bytes.data(), bytes.size(), image, error)) << name << ": " << error;
        EXPECT_EQ(image.width, 4) << name;
        EXPECT_EQ(image.height, 3) << name;
        // The mask drops alpha, so only the colour (0, 255, 128) is compared.
        EXPECT_EQ(image.pixel(0, 0) & 0xffffffu, 0x00ff80u) << name;
    }
}

TEST(DecodeImage, ReadsBinaryPpmWithACommentInItsHeader) {
    // Width 2, height 1, largest value 255, then six bytes for two RGB pixels.
    std::vector<uint8_t> bytes = bytesOf("P6\n# made by hand\n2 1\n255\n");
    bytes.insert(bytes.end(), {255, 0, 0, 0, 0, 255});
    dx::Image image;
    std::string error;
    ASSERT_TRUE(dx::decodeImage(bytes.data(), bytes.size(), image, error)) << error;
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    // Bytes (255, 0, 0) become opaque red 0xffff0000, and (0, 0, 255) become 0xff0000ff.
    EXPECT_EQ(image.pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(image.pixel(1, 0), 0xff0000ffu);
}

TEST(DecodeImage, DamagedOrOversizedPicturesFailWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* mentions;
    };
    // A missing file yields an empty vector, which the assertion below turns into a clear failure.
    auto corpusFile = [](const char* name) {
        std::ifstream file(std::string(DP_SOURCE_DIR "/fuzz/dx/corpus/") + name, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    const auto damaged = corpusFile("damaged_huffman.jpg");
    const auto emptyIdat = corpusFile("empty_idat.png");
    // Fails inside the scan, after the decoder allocated its row buffer (a leak under the sanitizers once).
    const auto truncatedScan = corpusFile("truncated_scan.jpg");
    ASSERT_FALSE(damaged.empty() || emptyIdat.empty() || truncatedScan.empty());
    // A 64 x 64 JPEG cut to its first 40 bytes.
    auto truncatedJpeg = encode(true, 64, 64, 0xff808080u);
    truncatedJpeg.resize(40);
    // A PNG header declaring 20000 x 20000 pixels and nothing else.
    std::vector<uint8_t> hugePng = {0x89, 'P',  'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0,    0, 0,
                                    13,   'I',  'H', 'D', 'R',  0,    0,    0x4e, 0x20, 0, 0,
                                    0x4e, 0x20, 8,   6,   0,    0,    0,    0,    0,    0, 0};
    // An empty "mentions" is found in any string, so the huge PNG only has to fail with some
    // error.
    const Case cases[] = {
        {"damaged Huffman table", damaged, "JPEG"},
        {"truncated JPEG", truncatedJpeg, "JPEG"},
        {"JPEG damaged inside its scan", truncatedScan, "JPEG"},
        {"PNG with an empty data chunk", emptyIdat, "PNG"},
        {"huge PNG", hugePng, ""},
        {"text", {'h', 'e', 'l', 'l', 'o'}, "cannot decode"},
        // Numbers past what an int holds in a binary PPM/PGM header (a comment before one of them).
        {"PPM width of 11 digits", bytesOf("P6\n99999999999 1\n255\n"), "more than 9 digits"},
        {"PGM largest value of 10 digits", bytesOf("P5 1\n# comment\n1 4294967296 "), "more than 9 digits"},
        {"16-bit PGM", bytesOf("P5 1 1 65535\n\x01\x02"), "16-bit"},
        {"PPM short of its pixels", bytesOf("P6 2 2 255\nabcdefghijk"), "ends before its pixels"},
        {"nothing", {}, "no image bytes"},
    };
    // Each case must fail, leave an error, and have that error contain its word.
    for (const Case& c : cases) {
        dx::Image image;
        std::string error;
        EXPECT_FALSE(dx::decodeImage(c.bytes.data(), c.bytes.size(), image, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
