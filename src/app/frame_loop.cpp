#include "app/frame_loop.h"

#include <cstdio>
#include <memory>
#include <string>
#include "app/hud.h"
#include "app/played_demo.h"
#include "engine/engine.h"

#include "platform/gfx/device.h"
#include "platform/gfx/frame_sink.h"
#include "platform/os/clock.h"
#include "platform/os/keys.h"

namespace app {
namespace {

constexpr uint32_t kSeekStepMs = 500;
constexpr float kMusicSyncAfter = 3.0f;

// Arrow keys move the clock origin: Right half a second back (the demo jumps ahead), Left half a second
// forward but never past now, so demo time stays at or above zero. Right wins when both are held.
bool seek(FrameLoopState& state) {
    if (os::keyDown(os::Key::Right)) {
        state.clockStart -= kSeekStepMs;
        return true;
    }
    if (os::keyDown(os::Key::Left)) {
        state.clockStart += kSeekStepMs;
        const uint32_t now = os::timeGetTime();
        // Compared as a signed distance so the clamp also holds across the 32-bit clock's wrap-around.
        if (int32_t(now - state.clockStart) < 0) state.clockStart = now;
        return true;
    }
    return false;
}

// Presents the frame into a PNG named after its demo time as well. Offline renders have their own sink
// (and no keys); a screenshot never takes it over.
void takeScreenshot(const std::string& folder, float time) {
    gfx::Device& device = *engine.device;
    char name[48];
    std::snprintf(name, sizeof name, "/demoplayer-%09.3fs.png", double(time));
    const std::string path = folder + name;
    const std::unique_ptr<gfx::FrameSink> sink = gfx::createPngFileSink(path);
    if (device.frameSink()) {
        device.Present(nullptr, nullptr, nullptr, nullptr);
        return;
    }
    device.setFrameSink(sink.get());
    device.Present(nullptr, nullptr, nullptr, nullptr);
    device.setFrameSink(nullptr);
    if (sink->framesWritten() == 1)
        std::fprintf(stderr, "demoplayer: wrote %s\n", path.c_str());
    else
        std::fprintf(stderr, "demoplayer: screenshot not written: %s\n", device.sinkError().c_str());
}

}  // namespace

float demoTime(uint32_t now, uint32_t clockStart) {
    return float(int32_t(now - clockStart)) / 1000.0f;
}

// The loop does not clear the back buffer before the frame: the timeline clears target and depth to the
// demo's clear colour inside its scene, over the same viewport, before anything is drawn, so a clear here
// would only be painted over (a full-screen fill per frame for nothing).
namespace {

template <bool kWithOverlay>
int frameLoop(PlayedDemo& demo, FrameLoopState& state, const AfterPresent& afterPresent) {
    for (;;) {
        if (os::keyDown(os::Key::Escape)) return 0;
        const Transport::Outcome transport =
            state.transport.update(os::timeGetTime(), state.clockStart, demo.timeTags());
        const bool seeked = seek(state) || transport.jumped || transport.speedChanged ||
                            (transport.pauseChanged && !state.transport.paused());
        const float time = demoTime(os::timeGetTime(), state.clockStart);
        demo.setTime(time);
        if (transport.speedChanged) demo.setMusicSpeed(state.transport.speed());
        if (seeked) demo.positionMusic(time);
        if (transport.pauseChanged) demo.pauseMusic(state.transport.paused());
        // The re-sync corrects live play, where the clock and the sound device drift apart; an offline
        // render mixes the music in lock-step with its frames, so there is nothing to correct and moving
        // the music would repeat 10 ms of it and lag it behind the pictures from then on.
        if (time > kMusicSyncAfter && !state.musicSyncDone) {
            if (!engine.offline) demo.positionMusic(time - 0.01f);
            state.musicSyncDone = true;
        }
        demo.renderFrame();
        if (state.musicToFirstFrame) {
            demo.positionMusic(time);
            state.musicToFirstFrame = false;
        }
        if (engine.setTimeRequested) {
            state.clockStart = os::timeGetTime() - uint32_t(int32_t(engine.setTimeValue * 1000.0f));
            engine.setTimeRequested = false;
        }
        if constexpr (kWithOverlay) {
            if (state.hud) state.hud->frame(time, state.transport);
        }
        if (transport.screenshot)
            takeScreenshot(state.screenshotFolder, time);
        else
            engine.device->Present(nullptr, nullptr, nullptr, nullptr);
        int exitCode = 0;
        if (afterPresent && !afterPresent(exitCode)) return exitCode;
        if (engine.endRequested) return 0;
    }
}

}  // namespace

#ifndef DP_WITH_OVERLAY
#define DP_WITH_OVERLAY 1
#endif

int runFrameLoop(PlayedDemo& demo, FrameLoopState& state, const AfterPresent& afterPresent) {
    return frameLoop<DP_WITH_OVERLAY != 0>(demo, state, afterPresent);
}

int runFrameLoopWithoutOverlay(PlayedDemo& demo, FrameLoopState& state, const AfterPresent& afterPresent) {
    return frameLoop<false>(demo, state, afterPresent);
}

}  // namespace app
