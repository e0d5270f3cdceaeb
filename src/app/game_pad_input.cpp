/*
 * Copies the first four controllers' buttons and sticks into script pads 0 to 3 on each call,
 * passing the current clock reading with every button.
 */
#include "app/game_pad_input.h"

#include "demo/game_pads.h"
#include "engine/engine.h"
#include "platform/os/clock.h"
#include "platform/os/game_controllers.h"

namespace app {

void readGamePads() {
    // In offline renders the pads keep whatever values they already held.
    if (engine.offline) return;
    std::array<os::ControllerState, 4> controllers;
    // A failed read leaves every pad unchanged for this frame.
    if (!os::readGameControllers(controllers)) return;
    const uint32_t now = os::timeGetTime();
    for (int id = 0; id < 4; ++id) {
        const os::ControllerState& c = controllers[size_t(id)];
        demo::GamePad& pad = *demo::findGamePad(id);
        // Twelve buttons per controller, indexed 0 to 11.
        for (int b = 0; b < 12; ++b) demo::setGamePadButton(pad, b, c.buttons[size_t(b)], now);
        pad.analogLeft[0] = c.leftX;
        pad.analogLeft[1] = c.leftY;
        pad.analogRight[0] = c.rightX;
        pad.analogRight[1] = c.rightY;
    }
}

}  // namespace app
