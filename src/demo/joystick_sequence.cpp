/*
 * Parses versioned joystick sequence files into timed entries and replays them into
 * demoState.joystickStates. readSequence reads a header, a count and then that many entries, each
 * a time followed by a state. playSequence copies the chosen entry over the live state. Button
 * stamps are the exception: they come from the live state and move to nowMs only where the
 * recording's pressed state differs from the live one.
 */
#include "demo/joystick_sequence.h"

#include "demo/demo_state.h"

namespace demo {
namespace {

bool readFlag(std::istream& in) {
    int flag = 0;
    in >> flag;
    return flag != 0;
}

bool readState(std::istream& in, JoystickState& state) {
    int version = 0;
    in >> version;
    // Each state carries its own version, which must also be 1.
    if (!in || version != 1) return false;
    for (JoystickButton& b : state.buttons) {
        b.pressed = readFlag(in);
        in >> b.pressStamp >> b.releaseStamp;
    }
    for (float& a : state.axes) in >> a;
    for (float& e : state.extra) in >> e;
    state.flag = readFlag(in);
    in >> state.values[0] >> state.values[1] >> state.scalar;
    return bool(in);
}

// The pad shows pressed when its press stamp is the later one.
bool stampsSayPressed(const JoystickButton& b) {
    return b.pressStamp > b.releaseStamp;
}

void mergeStamps(const JoystickButton& recorded, JoystickButton& live, int32_t nowMs) {
    // A button the recording never touched keeps its live stamps.
    if (recorded.pressStamp == 0 && recorded.releaseStamp == 0) return;
    const bool recordedPressed = stampsSayPressed(recorded);
    const bool livePressed = stampsSayPressed(live);
    // Example: recorded press 500 and release 200 (pressed), live press 100 and release 300
    // (released), nowMs 9000: live press becomes 9000. On the next frame both agree, so nothing is
    // stamped again.
    if (recordedPressed && !livePressed) {
        live.pressStamp = nowMs;
    } else if (!recordedPressed && livePressed) {
        live.releaseStamp = nowMs;
    }
}

}  // namespace

bool readSequence(std::istream& in, SequenceSlot& slot) {
    int version = 0, count = 0;
    in >> version;
    if (!in || version != 1) return false;
    in >> slot.sequenceId >> count;
    // A header that fails leaves the slot's old entries. Past this point they are cleared.
    if (!in || count < 0) return false;
    slot.entries.clear();
    for (int i = 0; i < count; ++i) {
        SequenceEntry entry;
        in >> entry.time;
        if (!in || !readState(in, entry.state)) return false;
        slot.entries.push_back(entry);
    }
    return true;
}

void playSequence(const SequenceSlot& slot, float slotTime, int32_t nowMs) {
    if (slot.entries.empty()) return;
    // The live state of a playback id is created on its first play.
    JoystickState& live = demoState.joystickStates[slot.playbackId];
    // Before the first entry the live state is reset to defaults.
    if (slotTime < slot.entries.front().time) {
        live = JoystickState{};
        return;
    }
    const SequenceEntry* current = &slot.entries.front();
    for (const SequenceEntry& entry : slot.entries) {
        // With entries in ascending time, this keeps the last entry at or before slotTime.
        if (entry.time > slotTime) break;
        current = &entry;
    }
    JoystickState next = current->state;
    for (size_t b = 0; b < next.buttons.size(); ++b) {
        JoystickButton merged = live.buttons[b];
        mergeStamps(current->state.buttons[b], merged, nowMs);
        next.buttons[b].pressStamp = merged.pressStamp;
        next.buttons[b].releaseStamp = merged.releaseStamp;
    }
    live = next;
}

}  // namespace demo
