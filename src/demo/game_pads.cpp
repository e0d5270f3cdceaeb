/*
 * Looks up pad records in demoState, pads 0 to 3 in a fixed array and negative ids in a map, and
 * applies live button changes, stamping each button and the any-button state.
 */
#include "demo/game_pads.h"

#include "demo/demo_state.h"

namespace demo {

GamePad* findGamePad(int id) {
    if (id >= 0) return id < 4 ? &demoState.gamePads[size_t(id)] : nullptr;
    auto it = demoState.extraGamePads.find(id);
    return it == demoState.extraGamePads.end() ? nullptr : &it->second;
}

GamePad& extraGamePad(int id) {
    return demoState.extraGamePads[id];
}

void setGamePadButton(GamePad& pad, int button, bool down, uint32_t nowMs) {
    if (button < 0 || button >= 12) return;
    const bool wasDown = pad.buttons[size_t(button)] != 0;
    // Repeating the current state changes nothing, so stamps mark only transitions.
    if (down == wasDown) return;
    pad.buttons[size_t(button)] = down ? 1 : 0;
    (down ? pad.pressTimes : pad.releaseTimes)[size_t(button)] = nowMs;
    bool any = false;
    for (uint8_t b : pad.buttons) any = any || b;
    // The any-button stamp moves only when the aggregate flips: a second press while another
    // button is held leaves anyPressTime alone.
    if (any != (pad.anyButton != 0)) {
        pad.anyButton = any ? 1 : 0;
        (any ? pad.anyPressTime : pad.anyReleaseTime) = nowMs;
    }
}

}  // namespace demo
