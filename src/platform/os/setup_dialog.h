#pragma once
// The setup dialog: a small modal window (caption "Setup") with a picture on its left, drop-down lists
// of screen modes and of monitors, the "Windowed" and "VSync" check boxes, and the "Start Demo" and
// "Exit" buttons.
// Drawn with Dear ImGui on its own SDL window, which is gone when the function returns.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os {

struct SetupChoices {
    int modeIndex = 1;  // index into the mode texts
    bool windowed = false;
    bool vsync = true;
    int display = 0;  // the monitor the demo plays on: an SDL display index
};

// The monitors, one text each ("1: name (1920x1080)"), by SDL display index; empty without a display.
std::vector<std::string> displayNames();

enum class SetupOutcome {
    Start,  // "Start Demo" (or Enter)
    Exit,   // "Exit", or the dialog window was closed
    Failed  // the window could not be opened; `error` says why
};

struct SetupPicture {
    const uint8_t* rgba = nullptr;  // top row first
    int width = 0;
    int height = 0;
};

// Runs the dialog until a button ends it. `choices` holds the initial state and receives the final one.
// `onFrame`, when given, runs after each dialog frame is drawn and before it is shown, with the frame's
// number (tests read the picture and post input events there; the events reach the next frame).
SetupOutcome runSetupDialog(const std::vector<std::string>& modes, const SetupPicture& picture,
                            SetupChoices& choices, std::string& error,
                            const std::function<void(int frame)>& onFrame = {});

}  // namespace os
