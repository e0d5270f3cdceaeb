#pragma once
// `Engine`: the process-wide state every subsystem above the data layer shares, one plain record. The
// shell fills it at start-up; the script host, the timeline, the renderers and the music reach the
// device, the data store and the script host through it, and leave their requests to the frame loop
// in it.
//
// What only the shell uses (the setup choices, the splash and loader pictures) lives in the shell's own
// record; each subsystem above keeps its own state in its own record.

#include <cstdint>

namespace script {
class ScriptHost;
}
namespace data {
class ZorDatabase;
}
namespace gfx {
class Device;
}
class RecoverableLoadFailures;

struct Engine {
    gfx::Device* device = nullptr;

    // The size scripts build cameras, projections and screen-sized targets for.
    int32_t screenWidth = 800;
    int32_t screenHeight = 600;
    // Quality options scripts may ask for; the setup dialog has no control for them and sets 1 and 0.
    int32_t reduceLod = 0;
    int32_t pixShaders = 0;

    // The data store every loader reads through, chosen from the command line.
    data::ZorDatabase* database = nullptr;
    // Set by the script host's constructor.
    script::ScriptHost* scriptHost = nullptr;

    // Rendering offline against a fixed-step clock (frames, a video, a screenshot): live input such as
    // game pads is not read, so a render is the same every time.
    bool offline = false;

    // Requests from scripts and the music to the frame loop: jump to `setTimeValue` seconds from the next
    // frame on; end the process after this frame.
    bool setTimeRequested = false;
    float setTimeValue = 0.0f;
    bool endRequested = false;

    // The innermost scope in which a loader's failure is reported instead of ending the process (a live
    // reload running new scene code); null otherwise (engine/fatal_error.h).
    RecoverableLoadFailures* recoverableLoadFailures = nullptr;
};

extern Engine engine;
