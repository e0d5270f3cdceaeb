#pragma once
// Test support: a headless device installed as `engine.device`, so shell code that draws through the
// engine runs without a display.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/headless_device.h"
#include "app/shell_state.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"

namespace app::testing {

class HeadlessEngine : public ::testing::Test {
protected:
    void useDevice(uint32_t width, uint32_t height) {
        std::string reason;
        ASSERT_EQ(
            test::createHeadlessDevice(width, height, D3DFMT_A8R8G8B8, D3DFMT_D16, &engine.device, reason),
            D3D_OK)
            << reason;
    }

    void TearDown() override {
        shellState.loaderImage.release();
        shellState.loaderBarImage.release();
        if (engine.device) engine.device->Release();
        engine.device = nullptr;
    }

    // Render target 0 as 0xAARRGGBB, row 0 at the top.
    std::vector<uint32_t> pixels(int& width, int& height) {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(engine.device->readRenderTarget(rgba, width, height));
        std::vector<uint32_t> out(rgba.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (uint32_t(rgba[i * 4 + 3]) << 24) | (uint32_t(rgba[i * 4]) << 16) |
                     (uint32_t(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
        return out;
    }
};

}  // namespace app::testing
