#pragma once
// Recorded joystick sequences: companion files of a demo description that replay game-pad input on the
// timeline, as if a player held the pad.

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <vector>

namespace demo {

struct JoystickButton {
    bool pressed = false;
    int32_t pressStamp = 0;    // millisecond clock of the last press
    int32_t releaseStamp = 0;  // millisecond clock of the last release
};

struct JoystickState {
    std::array<JoystickButton, 12> buttons{};
    std::array<float, 4> axes{};
    std::array<float, 3> extra{};
    bool flag = false;
    std::array<int32_t, 2> values{};
    float scalar = 0;
};

struct SequenceEntry {
    float time = 0;
    JoystickState state;
};

struct SequenceSlot {
    int index = 0;  // the file number (".seq.NN")
    int sequenceId = 0;
    int recordId = -1;
    int playbackId = 0;
    std::vector<SequenceEntry> entries;
};

// Reads a sequence file into `slot`. Stops at a version other than 1 (of the file or of a state); the slot
// keeps what was read. False when reading stopped early.
bool readSequence(std::istream& in, SequenceSlot& slot);

// The joystick states scripts read, by playback id; refreshed every frame.

// Makes `slot`'s recording the state of its playback id at `slotTime` (seconds from the start of its
// scene). Button stamps are merged so that transitions carry the live clock `nowMs`.
void playSequence(const SequenceSlot& slot, float slotTime, int32_t nowMs);

}  // namespace demo
