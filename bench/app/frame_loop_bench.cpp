// Frames per second of the headless frame loop with nothing to play (the loop's clear and present, no
// frame sink) at 1280x720, against the floor: a bare OpenGL clear and swap of a framebuffer of the same
// size on the same context. The goal is at least 0.9 of the floor's frame rate, i.e. a time ratio of at
// most 1 / 0.9.

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>

#include "app/frame_loop.h"
#include "common/bare_framebuffer.h"
#include "common/bare_gl_state.h"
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
    if (!context) return std::fprintf(stderr, "frame_loop_bench: %s\n", error.c_str()), 1;
    if (!bench::createFrameDevice(*context)) return std::fprintf(stderr, "frame_loop_bench: no device\n"), 1;

    bench::EmptyDemo playback;
    app::FrameLoopState loop;
    const bench::Side ours{"frame loop, nothing to play",
                           [&](int64_t frames) {
                               app::runFrameLoop(playback, loop, [&](int&) { return --frames > 0; });
                               glFinish();
                           },
                           [] { engine.device->invalidateGlState(); }};

    const bench::BareFramebuffer target(bench::kFrameWidth, bench::kFrameHeight, GL_DEPTH_COMPONENT16,
                                        GL_DEPTH_ATTACHMENT);
    const bench::Side floor{"bare clear and swap",
                            [&](int64_t frames) {
                                for (int64_t i = 0; i < frames; ++i) {
                                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                                    context->swapBuffers();
                                }
                                glFinish();
                            },
                            [&] {
                                bench::restoreGlDefaults();
                                target.bind();
                                glClearColor(0, 0, 0, 0);
                                glClearDepth(1.0);
                            }};

    // Thread CPU time: with llvmpipe rasterizing on this thread (see llvmpipe_threads.h) it holds the
    // whole frame, clears included, and not the time other processes hold the core.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    bench::measureRatio("app: frame loop vs bare clear+swap, 1280x720", ours, floor, plan,
                        bench::Goal::atMost(1.0 / 0.9));

    engine.device->Release();
    engine.device = nullptr;
    return 0;
}
