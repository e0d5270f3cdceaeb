// Screen lines: pixel width, antialiased coverage, and the device states put back.

#include "platform/dx/line.h"

#include <gtest/gtest.h>

#include "../gfx/device_fixture.h"

namespace dx {
namespace {

using LineTest = gfx::testing::DeviceTest;

TEST_F(LineTest, AWideLineCoversItsWidthInRows) {
    Line* line = Line::create(device);
    ASSERT_NE(line, nullptr);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000, 1, 0);
    device->BeginScene();
    // Horizontal at y = 20, five pixels wide: it spans 17.5 .. 22.5, so (pixel centres at whole
    // coordinates) rows 18 to 22.
    const LinePoint points[2] = {{4, 20}, {60, 20}};
    line->SetWidth(5);
    ASSERT_EQ(line->Draw(points, 2, 0xffff0000u), D3D_OK);
    // Antialiased, one pixel wide, half-way between rows 40 and 41: each row is half covered.
    const LinePoint thin[2] = {{4, 40.5f}, {60, 40.5f}};
    line->SetWidth(1);
    line->SetAntialias(true);
    line->Draw(thin, 2, 0xffffffffu);
    device->EndScene();
    const auto image = pixels();
    for (int y = 10; y < 30; ++y)
        EXPECT_EQ(at(image, 30, y), y >= 18 && y <= 22 ? 0xffff0000u : 0xff000000u) << y;
    EXPECT_EQ(at(image, 2, 20), 0xff000000u);  // before the start
    for (int y : {40, 41}) {
        EXPECT_NEAR(int(at(image, 30, y) & 0xff), 128, 8) << y;
    }
    EXPECT_EQ(at(image, 30, 38) & 0xff, 0u);
    EXPECT_EQ(at(image, 30, 43) & 0xff, 0u);
    // The states the line changed are back.
    DWORD cull = 0, blend = 1;
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(cull, DWORD(D3DCULL_CW));
    EXPECT_EQ(blend, 0u);
    line->Release();
}

TEST(LineGeometry, ThinAntialiasedLinesPeakAtTheirWidth) {
    const auto v = Line::segmentVertices({0, 0}, {10, 0}, 0.5f, true, 0xffffffffu);
    ASSERT_EQ(v.size(), 12u);  // two fringe strips, no core
    uint32_t peak = 0;
    for (const auto& vertex : v) peak = std::max(peak, vertex.color >> 24);
    EXPECT_EQ(peak, 128u);
    EXPECT_TRUE(Line::segmentVertices({3, 3}, {3, 3}, 2, false, 0xffffffffu).empty());
}

}  // namespace
}  // namespace dx
