// What the authors' overlay costs while hidden: an empty frame of the frame loop at 1280x720 with the
// overlay in place but not shown, against the same loop compiled without the overlay. Goal: at most
// 1.02 times the time.

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>

#include "app/frame_loop.h"
#include "app/hud.h"
#include "app/played_demo.h"
#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Each frame is the timeline's clear and nothing else.
class NothingToPlay : public app::PlayedDemo {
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

bool createBackBufferDevice(os::GlContext& context) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = kWidth;
    params.BackBufferHeight = kHeight;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return SUCCEEDED(gfx::createDevice(context, params, &engine.device));
}

}  // namespace

int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "overlay_bench: %s\n", error.c_str()), 1;
    if (!createBackBufferDevice(*context)) return std::fprintf(stderr, "overlay_bench: no device\n"), 1;

    NothingToPlay playback;
    {
        app::Hud hud(nullptr);
        app::FrameLoopState withOverlay;
        withOverlay.hud = &hud;
        const bench::Side ours{"frame loop, overlay hidden",
                               [&](int64_t frames) {
                                   app::runFrameLoop(playback, withOverlay,
                                                     [&](int&) { return --frames > 0; });
                                   glFinish();
                               },
                               [] { engine.device->invalidateGlState(); }};
        app::FrameLoopState without;
        const bench::Side floor{"frame loop built without the overlay",
                                [&](int64_t frames) {
                                    app::runFrameLoopWithoutOverlay(playback, without,
                                                                    [&](int&) { return --frames > 0; });
                                    glFinish();
                                },
                                [] { engine.device->invalidateGlState(); }};
        // Thread CPU time: llvmpipe rasterizes on this thread (llvmpipe_threads.h), so the whole frame is
        // on it, and other processes' time is not.
        bench::Plan plan;
        plan.clock = bench::Clock::ThreadCpu;
        bench::measureRatio("app: empty frame, overlay hidden vs built without, 1280x720", ours, floor, plan,
                            bench::Goal::atMost(1.02));
    }
    engine.device->Release();
    engine.device = nullptr;
    return 0;
}
