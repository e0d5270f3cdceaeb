// Frames per second of the headless frame loop with nothing to play (the loop's clear and present, no
// frame sink) at 1280x720, against the floor: a bare OpenGL clear and swap of a framebuffer of the same
// size on the same context. The goal is at least 0.9 of the floor's frame rate, i.e. a time ratio of at
// most 1 / 0.9.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <memory>

#include "app/frame_loop.h"
#include "app/played_demo.h"
#include "common/bare_framebuffer.h"
#include "common/ratio_reporter.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

os::GlContext* context() {
    static std::unique_ptr<os::GlContext> shared = [] {
        std::string error;
        auto created = os::createHeadlessContext(error);
        if (!created) std::fprintf(stderr, "frame_loop_bench: %s\n", error.c_str());
        return created;
    }();
    return shared.get();
}

// A demo with nothing on its timeline: each frame is the timeline's scene with its clear and nothing else.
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

void BM_EmptyFrameLoop(benchmark::State& state) {
    if (!context()) return state.SkipWithError("no headless OpenGL context");
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = kWidth;
    params.BackBufferHeight = kHeight;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(gfx::createDevice(*context(), params, &engine.device)))
        return state.SkipWithError("no device");
    NothingToPlay playback;
    app::FrameLoopState loop;
    if (state.KeepRunning()) app::runFrameLoop(playback, loop, [&](int&) { return state.KeepRunning(); });
    glFinish();
    state.SetItemsProcessed(state.iterations());
    engine.device->Release();
    engine.device = nullptr;
}
BENCHMARK(BM_EmptyFrameLoop)->Unit(benchmark::kMicrosecond);

void BM_BareClearSwap(benchmark::State& state) {
    if (!context()) return state.SkipWithError("no headless OpenGL context");
    const bench::BareFramebuffer target(kWidth, kHeight, GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        context()->swapBuffers();
    }
    glFinish();
    state.SetItemsProcessed(state.iterations());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
BENCHMARK(BM_BareClearSwap)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"BM_EmptyFrameLoop", "BM_BareClearSwap"}}, 1.0 / 0.9);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
