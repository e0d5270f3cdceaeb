#include "demo/game_pads.h"

namespace demo {
namespace {

std::array<GamePad, 4>& pads() {
    static std::array<GamePad, 4> records{};
    return records;
}

std::map<int, GamePad>& extraPads() {
    static std::map<int, GamePad> records;
    return records;
}

}  // namespace

GamePad* findGamePad(int id) {
    if (id >= 0) return id < 4 ? &pads()[size_t(id)] : nullptr;
    auto it = extraPads().find(id);
    return it == extraPads().end() ? nullptr : &it->second;
}

GamePad& extraGamePad(int id) { return extraPads()[id]; }

void setGamePadButton(GamePad& pad, int button, bool down, uint32_t nowMs) {
    if (button < 0 || button >= 12) return;
    const bool wasDown = pad.buttons[size_t(button)] != 0;
    if (down == wasDown) return;
    pad.buttons[size_t(button)] = down ? 1 : 0;
    (down ? pad.pressTimes : pad.releaseTimes)[size_t(button)] = nowMs;
    bool any = false;
    for (uint8_t b : pad.buttons) any = any || b;
    if (any != (pad.anyButton != 0)) {
        pad.anyButton = any ? 1 : 0;
        (any ? pad.anyPressTime : pad.anyReleaseTime) = nowMs;
    }
}

}  // namespace demo
