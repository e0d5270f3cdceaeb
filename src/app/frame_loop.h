#pragma once
// The frame loop: one pass per frame turns the clock into demo time, lets the user seek half a second
// with the arrow keys and use the authors' transport (transport.h), renders and presents, until Escape
// or a script's end request.

#include <cstdint>
#include <functional>
#include <string>

#include "app/transport.h"

namespace app {

class PlayedDemo;
class Hud;

struct FrameLoopState {
    uint32_t clockStart = 0;     // the clock reading at demo time 0
    bool musicSyncDone = false;  // the music re-sync past 3 s has happened
    // Playback starts later than 0 (--start, --from): music started by the first frame's scenes, or
    // while the demo loaded, is moved to the first frame's time, where it would be had the demo played
    // from 0.
    bool musicToFirstFrame = false;
    Transport transport;
    // Where the screenshot key writes (the folder the player started in, not the demo's).
    std::string screenshotFolder = ".";
    // The authors' overlay, live play only (null: none).
    Hud* hud = nullptr;
};

// Called after each Present; returns false to leave the loop with `exitCode` (offline rendering stops
// after its last frame this way).
using AfterPresent = std::function<bool(int& exitCode)>;

// Runs frames until the process should end and returns its exit code (0 for Escape and for the end
// request). `state.clockStart` must hold the clock reading at which demo time starts.
int runFrameLoop(PlayedDemo& demo, FrameLoopState& state, const AfterPresent& afterPresent = {});
// The same loop compiled without the overlay, as a build with DP_WITH_OVERLAY=0 runs it: what the
// overlay's hidden cost is measured against.
int runFrameLoopWithoutOverlay(PlayedDemo& demo, FrameLoopState& state,
                               const AfterPresent& afterPresent = {});

// One frame's demo time in seconds for a clock reading `now`.
float demoTime(uint32_t now, uint32_t clockStart);

}  // namespace app
