// Frame folders written by worker threads: every frame lands under its own number with its own pixels,
// and a failing disk is reported rather than leaving a film with holes.

#include "platform/gfx/png_sequence_sink.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PngSequenceSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("png_sink_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Frame `n` is one colour: red n, green 255 - n, blue n * 3, opaque.
    static std::vector<uint8_t> frame(int n, int width, int height) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), {uint8_t(n), uint8_t(255 - n), uint8_t(n * 3), 255});
        return rgba;
    }
    // Decoded with libpng's own reader: every pixel of the file, RGBA.
    static std::vector<uint8_t> readPng(const fs::path& path, int& width, int& height) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
        width = int(image.width);
        height = int(image.height);
        return pixels;
    }

    fs::path folder;
};

TEST_F(PngSequenceSinkTest, EveryFrameLandsUnderItsNumberWhateverTheWorkerCount) {
    constexpr int kFrames = 40, kWidth = 24, kHeight = 10;
    for (int workers : {1, 3, 8}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        gfx::PngSequenceSink sink(folder.string(), workers);
        std::string error;
        for (int n = 0; n < kFrames; ++n)
            ASSERT_TRUE(sink.writeFrame(frame(n, kWidth, kHeight).data(), kWidth, kHeight, error)) << error;
        ASSERT_TRUE(sink.finish(error)) << error;
        EXPECT_EQ(sink.framesWritten(), kFrames) << workers << " workers";
        for (int n = 0; n < kFrames; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", n);
            int width = 0, height = 0;
            const std::vector<uint8_t> pixels = readPng(folder / name, width, height);
            ASSERT_EQ(pixels, frame(n, kWidth, kHeight)) << name << " with " << workers << " workers";
            EXPECT_EQ(width, kWidth);
            EXPECT_EQ(height, kHeight);
        }
    }
}

TEST_F(PngSequenceSinkTest, AFrameThatCannotBeWrittenIsReportedWithItsFile) {
    gfx::PngSequenceSink sink(folder.string(), 2);
    fs::remove_all(folder);  // the folder goes away under the render
    std::string error;
    bool refused = false;
    for (int n = 0; n < 20 && !refused; ++n) refused = !sink.writeFrame(frame(n, 4, 4).data(), 4, 4, error);
    std::string finishError;
    EXPECT_FALSE(sink.finish(finishError));
    EXPECT_NE(finishError.find((folder / "frame_").string()), std::string::npos) << finishError;
    if (refused) {
        EXPECT_EQ(error, finishError) << "the loop hears of the same failure";
    }
    EXPECT_EQ(sink.framesWritten(), 0);
}

}  // namespace
