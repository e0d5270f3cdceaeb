#include "app/loader_screen.h"

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../data/test_files.h"
#include "data/database_filesystem.h"
#include "headless_engine.h"

namespace app::testing {
namespace {

constexpr uint32_t kBar = 0xffff0000u, kPicture = 0xff00ff00u;

void writeSolidPng(const std::string& path, uint32_t argb) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i) {
        rgba.push_back(uint8_t(argb >> 16));
        rgba.push_back(uint8_t(argb >> 8));
        rgba.push_back(uint8_t(argb));
        rgba.push_back(0xff);
    }
    ASSERT_TRUE(stbi_write_png(path.c_str(), 4, 4, 4, rgba.data(), 16));
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The loader pictures come from a folder of loose files made for each test; the folder is the current
// directory, as for a loose demo.
class LoaderScreenTest : public HeadlessEngine {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        engine.database = &files_;
    }
    void TearDown() override {
        HeadlessEngine::TearDown();
        engine.database = nullptr;
        std::filesystem::current_path(previous_);
    }

    test::TempDir folder_;
    std::filesystem::path previous_;
    data::ZorDatabaseFilesystem files_;
};

// The background fades from white at 0 to black at 1 (255 - 255 p, truncated), and the bar picture covers
// the columns whose centres lie left of W p: with W = 101 and p = 0.5 that is columns 0..50. The loader
// picture does not decode here, so the background shows around the bar.
TEST_F(LoaderScreenTest, BackgroundGreyAndBarWidthFollowTheProgress) {
    writeText("loader.jpg", "not a picture");
    writeSolidPng("loader_bar.jpg", kBar);
    useDevice(101, 20);
    initLoaderScreen();
    EXPECT_EQ(shellState.targetWidth, 101);
    EXPECT_EQ(shellState.targetHeight, 20);
    EXPECT_FALSE(shellState.loaderImage.get());
    ASSERT_TRUE(shellState.loaderBarImage.get());

    struct Case {
        float progress;
        uint32_t grey;
        int barColumns;
    };
    const Case cases[] = {
        {0.0f, 0xffffffffu, 0}, {0.5f, 0xff7f7f7fu, 51}, {1.0f, 0xff000000u, 101}, {0.25f, 0xffbfbfbfu, 26}};
    for (const Case& c : cases) {
        drawLoaderScreen(c.progress);
        int width = 0, height = 0;
        const auto image = pixels(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t expected = x < c.barColumns ? kBar : c.grey;
                ASSERT_EQ(image[size_t(y) * width + x], expected)
                    << "progress " << c.progress << " at " << x << "," << y;
            }
    }
}

TEST_F(LoaderScreenTest, LoaderPictureCoversTheWholeScreen) {
    writeSolidPng("loader.jpg", kPicture);
    writeText("loader_bar.jpg", "not a picture either");
    useDevice(64, 48);
    initLoaderScreen();
    drawLoaderScreen(0.3f);
    int width = 0, height = 0;
    for (uint32_t pixel : pixels(width, height)) ASSERT_EQ(pixel, kPicture);
}

TEST_F(LoaderScreenTest, AMissingLoaderPictureStopsTheDemo) {
    writeSolidPng("loader_bar.jpg", kBar);
    useDevice(16, 16);
    EXPECT_EXIT(initLoaderScreen(), ::testing::ExitedWithCode(255),
                "Error loading texture \\(loader.jpg\\) - Abort");
}

}  // namespace
}  // namespace app::testing
