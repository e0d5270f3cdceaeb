#pragma once
// A scratch demo (demo_fixture.h) played by the timeline on a headless device with the rendering API
// registered, so a test sees what the timeline does to the device around its scenes.

#include <string>

#include "../common/headless_device.h"
#include "../render/render_probe.h"
#include "demo_fixture.h"
#include "platform/gfx/device.h"
#include "render/render_state.h"

namespace demo::testing {

class TimelineRenderTest : public test::DemoFixture {
protected:
    static void SetUpTestSuite() { render::testing::installRenderApiWithProbe(); }

    void SetUp() override {
        DemoFixture::SetUp();
        std::string reason;
        ASSERT_EQ(test::createHeadlessDevice(32, 24, D3DFMT_A8R8G8B8, D3DFMT_D24S8, &device, reason), D3D_OK)
            << reason;
        engine.device = device;
        // As the timeline does before its first scene: the stacks start from this device's values.
        render::createStateStacks();
        render::captureDeviceStates();
    }

    void TearDown() override {
        engine.device = nullptr;
        if (device) device->Release();
        DemoFixture::TearDown();
    }

    DWORD deviceRenderState(D3DRENDERSTATETYPE state) const {
        DWORD value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE type) const {
        D3DMATRIX m{};
        device->GetTransform(type, &m);
        return m;
    }

    gfx::Device* device = nullptr;
};

}  // namespace demo::testing
