// The shared headless context's end: what the leak check at exit relies on.

#include "headless_device.h"

#include <gtest/gtest.h>

#include "platform/gfx/surface.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each entry in /proc/self/task is one thread of this process, so the entry count is the thread
// count.
size_t threadCount() {
    return size_t(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Scans the process's mappings for the same driver file names that headless_device.cpp treats as
// the GL driver.
bool glDriverMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("_dri.so") != std::string::npos || line.find("libgallium") != std::string::npos)
            return true;
    return false;
}

// Clears a fresh device to `color` and reads its first pixel back as 0xAARRGGBB.
uint32_t clearedPixel(D3DCOLOR color) {
    gfx::Device* device = nullptr;
    std::string reason;
    EXPECT_EQ(test::createHeadlessDevice(8, 8, D3DFMT_A8R8G8B8, D3DFMT_D16, &device, reason), D3D_OK)
        << reason;
    if (!device) return 0;
    // Clears the depth buffer as well, because the device is made with D3DFMT_D16.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_TRUE(device->readRenderTarget(rgba, width, height));
    device->Release();
    // Returns 0 when fewer than four bytes came back, so a failed read cannot be mistaken for a
    // cleared pixel.
    if (rgba.size() < 4) return 0;
    // The read-back bytes are R, G, B, A; for 0xff336699 they are 0x33, 0x66, 0x99, 0xff, and
    // putting alpha on top followed by red, green and blue gives 0xff336699 again.
    return (uint32_t(rgba[3]) << 24) | (uint32_t(rgba[0]) << 16) | (uint32_t(rgba[1]) << 8) | rgba[2];
}

TEST(HeadlessContext, ReleaseEndsTheDriverThreadsAndKeepsTheDriverMapped) {
    // Counts threads before this test draws, so the count after release can be compared with it.
    const size_t before = threadCount();
    EXPECT_EQ(clearedPixel(0xff336699u), 0xff336699u);

    // Releasing the context must join the driver threads the drawing started, while the driver
    // library stays loaded.
    test::releaseHeadlessContext();
    EXPECT_EQ(threadCount(), before) << "a driver thread outlived the shared context";
    EXPECT_TRUE(glDriverMapped()) << "the driver was unloaded: the leak check could not name its blocks";

    // A later suite in the same program gets a working context again.
    EXPECT_EQ(clearedPixel(0xff0000ffu), 0xff0000ffu);
}

// The back buffer's size and format and the depth-stencil format (or none) reach the device as asked.
TEST(HeadlessContext, DevicesGetTheBuffersTheyAskFor) {
    // One back buffer size with one depth format, or with none.
    struct Case {
        uint32_t width, height;
        D3DFORMAT depthFormat;
    };
    // Covers two depth-stencil formats and the case with no depth buffer, each with its own size,
    // so a width or height swap would show.
    for (const Case& c :
         {Case{64, 48, D3DFMT_D16}, Case{32, 24, D3DFMT_D24S8}, Case{80, 40, test::kNoDepthBuffer}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        gfx::Device* device = nullptr;
        std::string reason;
        ASSERT_EQ(
            test::createHeadlessDevice(c.width, c.height, D3DFMT_A8R8G8B8, c.depthFormat, &device, reason),
            D3D_OK)
            << reason;
        gfx::Surface* surface = nullptr;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(device->GetRenderTarget(0, &surface), D3D_OK);
        surface->GetDesc(&desc);
        surface->Release();
        EXPECT_EQ(desc.Width, c.width);
        EXPECT_EQ(desc.Height, c.height);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        if (c.depthFormat == test::kNoDepthBuffer) {
            // With no depth buffer requested, the device reports D3DERR_NOTFOUND instead of
            // handing out a surface.
            EXPECT_EQ(device->GetDepthStencilSurface(&surface), D3DERR_NOTFOUND);
        } else {
            ASSERT_EQ(device->GetDepthStencilSurface(&surface), D3D_OK);
            surface->GetDesc(&desc);
            surface->Release();
            EXPECT_EQ(desc.Format, c.depthFormat);
        }
        device->Release();
    }
}

}  // namespace
