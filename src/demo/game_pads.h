#pragma once
// Game-pad records the script functions answer from: pads 0 to 3, and further records under negative
// ids. An input source (SDL game controllers, joystick sequences) writes them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

namespace demo {

struct GamePad {
    std::array<uint8_t, 12> buttons{};
    std::array<uint32_t, 12> pressTimes{};    // clock of each button's last press, 0 = never
    std::array<uint32_t, 12> releaseTimes{};  // clock of its last release
    float analogLeft[2] = {0, 0};
    float analogRight[2] = {0, 0};
    float guitarRotation = 0, guitarStarPower = 0, guitarWhammy = 0;
    uint32_t anyPressTime = 0, anyReleaseTime = 0;
    uint8_t anyButton = 0;
};

// The record of a pad id; null for ids above 3 and for negative ids without a record.
GamePad* findGamePad(int id);
// The record of a negative id, made when missing.
GamePad& extraGamePad(int id);

// Updates a button from a live input source, stamping presses and releases with `nowMs`.
void setGamePadButton(GamePad& pad, int button, bool down, uint32_t nowMs);

}  // namespace demo
