// The math functions that talk to the graphics device, on a real headless device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../common/headless_device.h"
#include "engine/engine.h"
#include "platform/dx/math.h"
#include "platform/gfx/device.h"
#include "script_test_support.h"

namespace {

using dx::Matrix;
using script_test::compileOk;
using script_test::global;
using script_test::run;
using script_test::scriplet;

// Row-vector layout: the offset goes in the fourth row, m[3][0..2].
D3DMATRIX translation(float x, float y, float z) {
    D3DMATRIX m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Each test gets a fresh 80 x 40 headless device, installed as engine.device so that the script
// math functions reach it.
class DeviceAccess : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        // An 80 x 40 back buffer: aspect 2.
        ASSERT_EQ(test::createHeadlessDevice(80, 40, D3DFMT_A8R8G8B8, test::kNoDepthBuffer, &device_, reason),
                  D3D_OK)
            << reason;
        engine.device = device_;
    }
    void TearDown() override {
        // engine.device is cleared before the release so no test afterwards sees a released
        // device. DeviceAccessWithoutDevice asserts that it is null.
        engine.device = nullptr;
        if (device_) device_->Release();
    }
    // Copies the 16 floats of the device transform byte for byte into a dx::Matrix.
    Matrix transform(D3DTRANSFORMSTATETYPE state) {
        D3DMATRIX m;
        device_->GetTransform(state, &m);
        Matrix out;
        std::memcpy(&out, &m, sizeof out);
        return out;
    }

    gfx::Device* device_ = nullptr;
    script::ScriptHost host_;
};

TEST_F(DeviceAccess, PerspectiveTakesTheViewportAspect) {
    D3DVIEWPORT9 viewport{0, 0, 30, 10, 0.0f, 1.0f};  // a smaller viewport than the back buffer: aspect 3
    device_->SetViewport(&viewport);
    // With all four arguments zero, the expected matrix uses a 45-radian field of view and the
    // aspect of the viewport.
    script::ScriptModule& m =
        compileOk(host_, "s", scriplet("matrix4 p;\nvoid test() { p.perspective(0, 0, 0, 0); }"));
    ASSERT_EQ(run(m, "test"), asEXECUTION_FINISHED);
    Matrix p = global<Matrix>(m, "p");
    float yScale = 1.0f / std::tan(22.5f);  // 45 radians, halved
    EXPECT_NEAR(p.m[1][1], yScale, 1e-4f);
    // The x scale is the y scale divided by 3, the 30 / 10 viewport, not the 80 / 40 back buffer.
    EXPECT_NEAR(p.m[0][0], yScale / 3.0f, 1e-4f);
}

// The view set as translation (1, 2, 3) reads back with m[3][1] = 2. scaling(2, 3, 4) puts 3 in
// m[1][1]. Changing only _43, which is m[3][2], to 9 leaves m[3][0] at 1.
TEST_F(DeviceAccess, ViewAndProjectionGoThroughTheDevice) {
    D3DMATRIX view = translation(1, 2, 3);
    device_->SetTransform(D3DTS_VIEW, &view);
    script::ScriptModule& m =
        compileOk(host_, "s",
                  scriplet("matrix4 seen;\nvoid test() { seen = getViewMatrix();\n"
                           "  matrix4 p; p.scaling(vector3(2, 3, 4)); setProjectionMatrix(p);\n"
                           "  matrix4 v = seen; v._43 = 9; setViewMatrix(v); }"));
    ASSERT_EQ(run(m, "test"), asEXECUTION_FINISHED);
    EXPECT_EQ(global<Matrix>(m, "seen").m[3][1], 2.0f);
    EXPECT_EQ(transform(D3DTS_PROJECTION).m[1][1], 3.0f);
    EXPECT_EQ(transform(D3DTS_VIEW).m[3][2], 9.0f);
    EXPECT_EQ(transform(D3DTS_VIEW).m[3][0], 1.0f);
}

TEST_F(DeviceAccess, PushWMAndPopWMBracketTheWorldTransform) {
    D3DMATRIX world = translation(5, 0, 0);
    device_->SetTransform(D3DTS_WORLD, &world);
    script::ScriptModule& m = compileOk(host_, "s",
                                        scriplet("matrix4 inside, loaded;\n"
                                                 "void test() {\n"
                                                 "  matrixStack s;\n"
                                                 "  s.pushWM();\n"
                                                 "  s.translate(0, 7, 0); s.updateWorldMatrix();\n"
                                                 "  inside = getViewMatrix();\n"
                                                 "  s.loadWorldMatrix(); loaded = s.getTop();\n"
                                                 "  s.popWM();\n"
                                                 "}"));
    ASSERT_EQ(run(m, "test"), asEXECUTION_FINISHED);
    // Inside the block the world was the caller's translated further; afterwards the caller's again.
    Matrix l = global<Matrix>(m, "loaded");
    // loadWorldMatrix picked up the device world of translate(5, 0, 0) combined with translate(0,
    // 7, 0), giving (5, 7). popWM then puts back (5, 0).
    EXPECT_EQ(l.m[3][0], 5.0f);
    EXPECT_EQ(l.m[3][1], 7.0f);
    Matrix after = transform(D3DTS_WORLD);
    EXPECT_EQ(after.m[3][0], 5.0f);
    EXPECT_EQ(after.m[3][1], 0.0f);
}

// With no device, the view matrix set to translation (1, 1, 1) is dropped. getViewMatrix gives
// identity (m[0][0] = 1, m[3][0] = 0), and popWM still lets the call finish.
TEST(DeviceAccessWithoutDevice, ReadsIdentityAndDropsWrites) {
    ASSERT_EQ(engine.device, nullptr);
    script::ScriptHost host;
    script::ScriptModule& m =
        compileOk(host, "s",
                  scriplet("matrix4 v;\nvoid test() { matrix4 t; t.translation(vector3(1, 1, 1));\n"
                           "  setViewMatrix(t); v = getViewMatrix(); matrixStack s; s.popWM(); }"));
    ASSERT_EQ(run(m, "test"), asEXECUTION_FINISHED);
    Matrix v = global<Matrix>(m, "v");
    EXPECT_EQ(v.m[0][0], 1.0f);
    EXPECT_EQ(v.m[3][0], 0.0f);
}

}  // namespace
