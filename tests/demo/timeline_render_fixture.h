#pragma once
// A scratch demo (demo_fixture.h) played by the timeline on a headless device with the rendering API
// registered, so a test sees what the timeline does to the device around its scenes.

#include <string>

#include "../render/render_probe.h"
#include "demo_fixture.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"
#include "render/render_state.h"

namespace demo::testing {

class TimelineRenderTest : public test::DemoFixture {
protected:
    static void SetUpTestSuite() {
        std::string error;
        // One context for the whole test program: every suite that derives from this fixture shares it.
        if (!context_) context_ = os::createHeadlessContext(error).release();
        ASSERT_NE(context_, nullptr) << error;
        render::testing::installRenderApiWithProbe();
    }

    void SetUp() override {
        DemoFixture::SetUp();
        ASSERT_NE(context_, nullptr);
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 32;
        params.BackBufferHeight = 24;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = 1;
        params.EnableAutoDepthStencil = 1;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        std::string reason;
        ASSERT_EQ(gfx::createDevice(*context_, params, &device, &reason), D3D_OK) << reason;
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

    static inline os::GlContext* context_ = nullptr;
    gfx::Device* device = nullptr;
};

}  // namespace demo::testing
