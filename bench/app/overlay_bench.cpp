// What the authors' overlay costs while hidden: an empty frame of the frame loop at 1280x720 with the
// overlay in place but not shown, against the same loop compiled without the overlay. Goal: at most
// 1.02 times the time.

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>

#include "app/frame_loop.h"
#include "app/hud.h"
#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "empty_demo.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "overlay_bench: %s\n", error.c_str()), 1;
    if (!bench::createFrameDevice(*context)) return std::fprintf(stderr, "overlay_bench: no device\n"), 1;

    bench::EmptyDemo playback;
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
