// An offline render of a light demo to a folder of PNG frames, 1280x720 at 30 frames per demo second,
// against real time: seconds of rendering per second of demo, which must be at most 1 (the capture keeps
// up with the demo on a two-core machine). It runs the player's frame loop on the fixed-step clock of an
// offline render, with the frame sink a render writes PNG frames through (compression on worker
// threads), and counts a batch done once its last frame is on disk.

#include <epoxy/gl.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/frame_loop.h"
#include "common/interleaved_ratio.h"
#include "empty_demo.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/gfx/frame_sink.h"
#include "platform/os/clock.h"
#include "platform/os/gl_context.h"

namespace {

constexpr double kFps = 30.0;

struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
};

// What a light demo shows: a full-screen gradient and a dozen coloured quads moving over it, different
// on every frame, so each PNG holds a picture that compresses as a demo's frames do (neither to almost
// nothing, as a flat colour would, nor not at all, as noise would).
class LightDemo : public app::PlayedDemo {
public:
    bool loadDescription(const std::string&) override { return true; }
    void prepare() override {}
    void setTime(float t) override { time_ = t; }
    void positionMusic(float) override {}
    void renderFrame() override {
        gfx::Device& device = *engine.device;
        device.BeginScene();
        device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
        device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device.SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        quad(0, 0, bench::kFrameWidth, bench::kFrameHeight, 0xff102040u, 0xff804020u);
        for (int i = 0; i < 12; ++i) {
            const float phase = time_ * (0.5f + 0.1f * float(i)) + float(i);
            const float x = 540.0f + 480.0f * std::sin(phase), y = 300.0f + 250.0f * std::cos(1.3f * phase);
            quad(x, y, 200, 120, 0xff000000u | (0x1f3d5bu * uint32_t(i + 1)), 0xffe0e0e0u);
        }
        device.EndScene();
    }

private:
    // A rectangle whose colour runs from `top` to `bottom`.
    static void quad(float x, float y, float w, float h, uint32_t top, uint32_t bottom) {
        const Vertex v[4] = {
            {x, y, 0, 1, top}, {x + w, y, 0, 1, top}, {x, y + h, 0, 1, bottom}, {x + w, y + h, 0, 1, bottom}};
        engine.device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Vertex));
    }
    float time_ = 0;
};

}  // namespace

int main() {
    // llvmpipe rasterizes on its threads, one per core, as it does in a render.
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "png_capture_bench: %s\n", error.c_str()), 1;
    if (!bench::createFrameDevice(*context)) return std::fprintf(stderr, "png_capture_bench: no device\n"), 1;
    std::string pattern = (std::filesystem::temp_directory_path() / "dp-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return std::fprintf(stderr, "png_capture_bench: no temporary folder\n"), 1;
    const std::filesystem::path folder = pattern;

    os::FixedStepClock clock(kFps);
    os::useClock(&clock);
    LightDemo demo;
    app::FrameLoopState loop;
    bool failed = false;
    // Each batch is a render of its own into the same folder (its frames overwrite the last batch's),
    // finished before the batch ends: its compression counts in full.
    const bench::Side capture{"frames to a PNG folder, 1280x720", [&](int64_t frames) {
                                  std::string why;
                                  std::unique_ptr<gfx::FrameSink> sink =
                                      gfx::createPngSequenceSink((folder / "frames").string(), why);
                                  if (!sink) return void(failed = true);
                                  engine.device->setFrameSink(sink.get());
                                  app::runFrameLoop(demo, loop, [&](int&) {
                                      clock.nextFrame();
                                      return --frames > 0;
                                  });
                                  engine.device->setFrameSink(nullptr);
                                  failed |= !sink->finish(why) || !engine.device->sinkError().empty();
                              }};

    // Wall time: the render's work is spread over llvmpipe's and the compressing threads, and what a
    // render's user waits for is the elapsed time. Batches of about two seconds (sixty frames) make the
    // filling and draining of the compression queue at a batch's ends a small part of it.
    bench::Plan plan;
    plan.clock = bench::Clock::Wall;
    plan.repetitions = 12;
    plan.batchSeconds = 2.0;
    plan.settleSeconds = 0.2;
    bench::RealTimeWork work{"app: PNG capture 1280x720, render time / demo time", capture,
                             bench::Goal::atMost(1.0)};
    work.timeOverModelled = true;
    bench::measureRealTimeFactors({work}, 1.0 / kFps, plan);

    os::useClock(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    engine.device->Release();
    engine.device = nullptr;
    if (failed) return std::fprintf(stderr, "png_capture_bench: frames not written\n"), 1;
    return 0;
}
