#pragma once
// Scripts run against the rendering API with a headless device in `engine.device`, so a test sees both
// the tracked stacks and what reached the device. Scripts record what they see through
// "void record(const string &in)" and "void recordRenderState(int)" (render_probe.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../common/headless_device.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/camera_state.h"
#include "render/lights.h"
#include "render/render_state.h"
#include "render_probe.h"
#include "script/script_host.h"

namespace render::testing {

class RenderApiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installRenderApiWithProbe();
        script::installRegistration(script::ApiStep::UtilityLibrary, test::registerRecordFunction);
    }

    void SetUp() override {
        test::callLog().clear();
        host = std::make_unique<script::ScriptHost>();
        std::string reason;
        ASSERT_EQ(test::createHeadlessDevice(32, 24, D3DFMT_A8R8G8B8, D3DFMT_D24S8, &device, reason), D3D_OK)
            << reason;
        engine.device = device;
        // The stacks come with the first registration, which a test may not have reached yet; then, as the
        // timeline does before its first scene, they start from this device's values.
        createStateStacks();
        captureDeviceStates();
        renderState.camera = CameraState{};
        renderState.lightEnabledFlags.clear();
        renderState.lightPositions.clear();
    }

    void TearDown() override {
        host.reset();
        engine.device = nullptr;
        if (device) device->Release();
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
        host->callEntry(module, script::EntryKind::Render);
        return test::callLog();
    }

    DWORD deviceRenderState(D3DRENDERSTATETYPE state) const {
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

    std::unique_ptr<script::ScriptHost> host;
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
