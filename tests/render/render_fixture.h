#pragma once
// Scripts run against the render-state API with a headless device in `engine.device`, so a test sees both
// the tracked stacks and what reached the device. The API step also gets "void recordRenderState(int)",
// which records the device's value of a render state at the moment a script calls it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../demo/demo_fixture.h"
#include "app/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"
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
        std::string error;
        // One context for the whole test program: every suite that derives from this fixture shares it.
        if (!context_) context_ = os::createHeadlessContext(error).release();
        ASSERT_NE(context_, nullptr) << error;
        installScriptApi();
        script::installRegistration("render state, camera, lights and materials", registerWithProbe);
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

    static inline os::GlContext* context_ = nullptr;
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
