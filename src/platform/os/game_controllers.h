#pragma once
// Game controllers (SDL's game controller database: Xbox-, PlayStation- and Switch-style pads and
// whatever maps onto them), read as twelve buttons and two sticks per pad.

#include <array>

namespace os {

struct ControllerState {
    bool connected = false;
    // A, B, X, Y, left and right shoulder, back, start, left and right stick press, and the left and
    // right triggers pulled past half way.
    std::array<bool, 12> buttons{};
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0;  // -1 .. 1, y down
};

// Reads the first four controllers; opens those plugged in since the last call and forgets those pulled
// out. Starts SDL's controller subsystem on first use; false (and all pads disconnected) when it cannot.
bool readGameControllers(std::array<ControllerState, 4>& pads);

}  // namespace os
