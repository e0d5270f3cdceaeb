#pragma once
// `DemoState`: the demo subsystem's process-wide state, one record: the demo scripts look at, the values
// of the scene whose entry point is running, the per-frame values of curves and paths, and the game-pad
// records with the joystick sequences playing into them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>

#include "demo/current_scene.h"
#include "demo/game_pads.h"
#include "demo/joystick_sequence.h"
#include "demo/sequence_values.h"

namespace demo {

class Demo;

struct DemoState {
    // The demo the scene queries and scene calls look at; set by whoever owns the Demo.
    Demo* scriptDemo = nullptr;
    CurrentScene currentScene;
    SequenceValues sequenceValues;
    // Pads 0 to 3, and further records under negative ids.
    std::array<GamePad, 4> gamePads{};
    std::map<int, GamePad> extraGamePads;
    // The live state each joystick sequence plays into, by its playback id.
    std::map<int, JoystickState> joystickStates;
    // The clock reading at the first getAbsoluteTime call, which scripts measure from; unset before it.
    std::optional<uint32_t> absoluteTimeOrigin;
};

extern DemoState demoState;

}  // namespace demo
