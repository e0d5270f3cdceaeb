#pragma once
// A headless device for pixel tests: EGL surfaceless + llvmpipe, no display needed. Expected pixels in
// the tests are worked out from Direct3D's rules by hand, never from the device's own code.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../common/headless_device.h"
#include "platform/gfx/device.h"

namespace gfx::testing {

struct RhwVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { createWith(kWidth, kHeight, D3DFMT_A8R8G8B8); }
    void TearDown() override {
        if (device) device->Release();
    }

    void createWith(uint32_t width, uint32_t height, D3DFORMAT format, D3DFORMAT depthFormat = D3DFMT_D16) {
        if (device) device->Release();
        device = nullptr;
        std::string reason;
        ASSERT_EQ(test::createHeadlessDevice(width, height, format, depthFormat, &device, reason), D3D_OK)
            << reason;
    }

    // The render target as 0xAARRGGBB values, row 0 at the top.
    std::vector<uint32_t> pixels() {
        std::vector<uint8_t> rgba;
        EXPECT_TRUE(device->readRenderTarget(rgba, width_, height_));
        std::vector<uint32_t> out(rgba.size() / 4);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (uint32_t(rgba[i * 4 + 3]) << 24) | (uint32_t(rgba[i * 4]) << 16) |
                     (uint32_t(rgba[i * 4 + 1]) << 8) | rgba[i * 4 + 2];
        return out;
    }
    uint32_t at(const std::vector<uint32_t>& image, int x, int y) const {
        return image[size_t(y) * width_ + x];
    }

    // A pre-transformed quad as a two-triangle strip, in Direct3D's vertex order.
    HRESULT drawQuad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.0f, float u1 = 1.0f,
                     float v1 = 1.0f) {
        const RhwVertex quad[4] = {{x0, y0, z, 1, color, 0, 0},
                                   {x1, y0, z, 1, color, u1, 0},
                                   {x0, y1, z, 1, color, 0, v1},
                                   {x1, y1, z, 1, color, u1, v1}};
        device->SetFVF(kRhwFvf);
        return device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(RhwVertex));
    }

    static constexpr uint32_t kWidth = 64, kHeight = 48;
    Device* device = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace gfx::testing
