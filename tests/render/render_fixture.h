#pragma once
// Scripts run against the render-state API with a headless device in `engine.device`, so a test sees both
// the tracked stacks and what reached the device. The API step also gets "void recordRenderState(int)",
// which records the device's value of a render state at the moment a script calls it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../common/headless_device.h"
#include "../demo/demo_fixture.h"
#include "app/engine.h"
#include "platform/gfx/device.h"
#include "render/camera_state.h"
#include "render/lights.h"
#include "render/render_state.h"
#include "render/script_api.h"

namespace render::testing {

inline void recordRenderState(int state) {
    DWORD value = 0;
    engine.device->GetRenderState(D3DRENDERSTATETYPE(state), &value);
    test::recordCall(std::to_string(value));
}

inline void registerWithProbe(script::Registrar& r) {
    registerRenderStateApi(r);
    r.function("void recordRenderState(int)", asFUNCTION(recordRenderState));
}

class RenderApiTest : public test::DemoFixture {
protected:
    static void SetUpTestSuite() {
        installScriptApi();
        script::installRegistration("render state, camera, lights and materials", registerWithProbe);
    }

    void SetUp() override {
        DemoFixture::SetUp();
        std::string reason;
        ASSERT_EQ(test::createHeadlessDevice(32, 24, D3DFMT_A8R8G8B8, D3DFMT_D24S8, &device, reason), D3D_OK)
            << reason;
        engine.device = device;
        // The stacks come with the first registration, which a test may not have reached yet; then, as the
        // timeline does before its first scene, they start from this device's values.
        createStateStacks();
        captureDeviceStates();
        cameraState() = CameraState{};
        lightEnabledFlags().clear();
        lightPositions().clear();
    }

    void TearDown() override {
        engine.device = nullptr;
        if (device) device->Release();
        DemoFixture::TearDown();
    }

    // Runs `body` as a render function of a fresh scriplet; returns what it recorded.
    std::string run(const std::string& body) {
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + string concatenation here.
        std::string module = "r", source = "void render(float t) {\n", error;
        module += std::to_string(count_++);
        source += body;
        source += "\n}\n";
        EXPECT_TRUE(host->compile(module, source, error)) << error;
        test::callLog().clear();
        host->callEntry(module, EntryKind::Render);
        return test::callLog();
    }

    DWORD renderState(D3DRENDERSTATETYPE state) const {
        DWORD value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
    DWORD stageState(int stage, D3DTEXTURESTAGESTATETYPE state) const {
        DWORD value = 0;
        device->GetTextureStageState(DWORD(stage), state, &value);
        return value;
    }
    D3DMATRIX transform(D3DTRANSFORMSTATETYPE type) const {
        D3DMATRIX m{};
        device->GetTransform(type, &m);
        return m;
    }

    gfx::Device* device = nullptr;
    int count_ = 0;
};

// Element-wise comparison of two 4x4 matrices of either layout.
template <class A, class B>
void expectMatrixNear(const A& a, const B& b, float tolerance = 1e-5f) {
    const float* x = reinterpret_cast<const float*>(&a);
    const float* y = reinterpret_cast<const float*>(&b);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(x[i], y[i], tolerance) << "element " << i;
}

}  // namespace render::testing
