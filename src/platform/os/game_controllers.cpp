/*
 * Polls up to four SDL game controllers on each call and keeps the opened handles in a static slot
 * array between calls. Joysticks that SDL does not map as game controllers are skipped, so the
 * slots fill in device order with mapped pads only. A slot whose device changed is reopened, and
 * slots left unfilled are closed.
 */
#include "platform/os/game_controllers.h"

#include <SDL.h>

#include <cstdio>

namespace os {
namespace {

// This order fixes buttons 0-9 of ControllerState; the triggers fill 10 and 11.
constexpr SDL_GameControllerButton kButtons[10] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

float axis(SDL_GameController* c, SDL_GameControllerAxis a) {
    return float(SDL_GameControllerGetAxis(c, a)) / 32767.0f;
}

bool started() {
    // The subsystem is started once; a failure is printed once, and every later call returns the
    // same false.
    static const bool ok = [] {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) return true;
        std::fprintf(stderr, "INPUT: game controllers unavailable: %s\n", SDL_GetError());
        return false;
    }();
    return ok;
}

}  // namespace

bool readGameControllers(std::array<ControllerState, 4>& pads) {
    static std::array<SDL_GameController*, 4> open{};
    // Cleared first, so a pad missing from this call reads as disconnected with zeroed input.
    pads = {};
    if (!started()) return false;
    SDL_GameControllerUpdate();
    int slot = 0;
    for (int i = 0; i < SDL_NumJoysticks() && slot < 4; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController*& c = open[size_t(slot)];
        // When a different device now sits at this slot, the old handle is closed and the new one
        // opened, so slots follow the current device order.
        if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) != SDL_JoystickGetDeviceInstanceID(i)) {
            SDL_GameControllerClose(c);
            c = nullptr;
        }
        if (!c) c = SDL_GameControllerOpen(i);
        // A controller that fails to open gives up its slot to the next device.
        if (!c) continue;
        ControllerState& pad = pads[size_t(slot++)];
        pad.connected = true;
        for (size_t b = 0; b < 10; ++b) pad.buttons[b] = SDL_GameControllerGetButton(c, kButtons[b]) != 0;
        // Trigger axes run from 0 upward, so 0.5 means pulled past half way.
        pad.buttons[10] = axis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
        pad.buttons[11] = axis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
        pad.leftX = axis(c, SDL_CONTROLLER_AXIS_LEFTX);
        pad.leftY = axis(c, SDL_CONTROLLER_AXIS_LEFTY);
        pad.rightX = axis(c, SDL_CONTROLLER_AXIS_RIGHTX);
        pad.rightY = axis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    }
    // Slots past the last one filled lose their handles, which is how unplugged pads are
    // forgotten.
    for (int s = slot; s < 4; ++s) {
        if (open[size_t(s)]) SDL_GameControllerClose(open[size_t(s)]);
        open[size_t(s)] = nullptr;
    }
    return true;
}

}  // namespace os
