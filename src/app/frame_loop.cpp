#include "app/frame_loop.h"

#include "app/played_demo.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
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

}  // namespace

float demoTime(uint32_t now, uint32_t clockStart) {
    return float(int32_t(now - clockStart)) / 1000.0f;
}

// The loop does not clear the back buffer before the frame: the timeline clears target and depth to the
// demo's clear colour inside its scene, over the same viewport, before anything is drawn, so a clear here
// would only be painted over (a full-screen fill per frame for nothing).
int runFrameLoop(PlayedDemo& demo, FrameLoopState& state, const AfterPresent& afterPresent) {
    for (;;) {
        if (os::keyDown(os::Key::Escape)) return 0;
        const bool seeked = seek(state);
        const float time = demoTime(os::timeGetTime(), state.clockStart);
        demo.setTime(time);
        if (seeked) demo.positionMusic(time);
        if (time > kMusicSyncAfter && !state.musicSyncDone) {
            demo.positionMusic(time - 0.01f);
            state.musicSyncDone = true;
        }
        demo.renderFrame();
        if (engine.setTimeRequested) {
            state.clockStart = os::timeGetTime() - uint32_t(int32_t(engine.setTimeValue * 1000.0f));
            engine.setTimeRequested = false;
        }
        engine.device->Present(nullptr, nullptr, nullptr, nullptr);
        int exitCode = 0;
        if (afterPresent && !afterPresent(exitCode)) return exitCode;
        if (engine.endRequested) return 0;
    }
}

}  // namespace app
