#pragma once
// The frame loop's benches play a demo with nothing on its timeline, on a 1280x720 back buffer.

#include "app/played_demo.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

namespace bench {

constexpr int kFrameWidth = 1280, kFrameHeight = 720;

// Each frame is the timeline's scene with its clear and nothing else (the frame loop leaves the clear to
// the timeline).
class EmptyDemo : public app::PlayedDemo {
public:
    bool loadDescription(const std::string&) override { return true; }
    void prepare() override {}
    void setTime(float) override {}
    void positionMusic(float) override {}
    void renderFrame() override {
        engine.device->BeginScene();
        engine.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000040u, 1.0f, 0);
        engine.device->EndScene();
    }
};

// The engine's device over `context`, with the back buffer the benches measure.
inline bool createFrameDevice(os::GlContext& context) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = kFrameWidth;
    params.BackBufferHeight = kFrameHeight;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return SUCCEEDED(gfx::createDevice(context, params, &engine.device));
}

}  // namespace bench
