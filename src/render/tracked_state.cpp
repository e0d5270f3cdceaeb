/*
 * Keeps undo logs of render-state, texture-stage and light-enable changes so that they can be
 * walked back to a mark. Each setter logs the change in a TrackedStateStack held in
 * `renderState.stacks` and then sends the value to the device. Pops walk the log back and resend
 * the restored values. createStateStacks must run first, since every function returns early
 * without the stacks. captureDeviceStates seeds the current values from the device, without
 * logging them, before the timeline brackets each scene with pushAllStates and popAllStates.
 */
#include "render/tracked_state.h"

#include <memory>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/render_state.h"

namespace render {

// Every entry starts at 0 until a capture or a change sets it, and each entry gets its own stack
// of replaced values.
TrackedStateStack::TrackedStateStack(uint32_t entries, int stage)
    : stage_(stage), current_(entries, 0), saved_(entries) {
    for (auto& values : saved_) values.reserve(32);
    changeLog_.reserve(1024);
    // The bottom mark: popping it walks back everything ever changed.
    marks_.push_back(0);
}

// The old value is saved before it is overwritten, so a pop can put it back; the log records which
// entry's stack to pop.
void TrackedStateStack::change(uint32_t entry, uint32_t value) {
    saved_[entry].push_back(current_[entry]);
    current_[entry] = value;
    changeLog_.push_back(entry);
}

namespace {

bool trackedStage(int stage) {
    return stage >= 0 && stage < kTrackedStageCount;
}

void sendRenderState(uint32_t state, uint32_t value) {
    if (engine.device) engine.device->SetRenderState(D3DRENDERSTATETYPE(state), value);
}

void sendStageState(int stage, uint32_t state, uint32_t value) {
    if (engine.device)
        engine.device->SetTextureStageState(DWORD(stage), D3DTEXTURESTAGESTATETYPE(state), value);
}

// Bit i of `set` switches light i, so 0b101 enables lights 0 and 2 and disables the other six.
void sendLightSet(uint8_t set) {
    if (!engine.device) return;
    for (int i = 0; i < kLightSlots; ++i) engine.device->LightEnable(DWORD(i), (set >> i) & 1);
}

// The render states Direct3D 9 defines, as inclusive ranges: the ones read back at capture time.
constexpr std::pair<uint32_t, uint32_t> kDefinedRenderStates[] = {
    {7, 9},     {14, 16},   {19, 20},   {22, 29},   {34, 38},   {48, 48},   {52, 60},   {128, 137},
    {139, 143}, {145, 148}, {151, 152}, {154, 163}, {165, 168}, {170, 176}, {178, 195}, {198, 209},
};
// Stage states not in this list are never read back and keep whatever value the table already
// holds.
constexpr uint32_t kCapturedStageStates[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 22, 23, 24, 26, 27, 28, 32};

}  // namespace

void createStateStacks() {
    if (!renderState.stacks) renderState.stacks = std::make_unique<StateStacks>();
}

void setTrackedRenderState(uint32_t state, uint32_t value) {
    StateStacks* stacks = renderState.stacks.get();
    // An out-of-range state is dropped completely: it is neither logged nor sent, so it can never
    // be walked back.
    if (!stacks || state >= kRenderStateEntries) return;
    stacks->renderStates.change(state, value);
    sendRenderState(state, value);
}

void setTrackedStageState(int stage, uint32_t state, uint32_t value) {
    StateStacks* stacks = renderState.stacks.get();
    if (!stacks || !trackedStage(stage) || state >= kStageStateEntries) return;
    stacks->stages[stage].change(state, value);
    sendStageState(stage, state, value);
}

void pushRenderState() {
    if (StateStacks* stacks = renderState.stacks.get()) stacks->renderStates.pushMark();
}

void popRenderState() {
    // A pop with no mark left walks back to the empty log, undoing every change ever made to the
    // table.
    if (StateStacks* stacks = renderState.stacks.get()) stacks->renderStates.pop(sendRenderState);
}

void pushTextureStageState(int stage) {
    StateStacks* stacks = renderState.stacks.get();
    if (stacks && trackedStage(stage)) stacks->stages[stage].pushMark();
}

void popTextureStageState(int stage) {
    StateStacks* stacks = renderState.stacks.get();
    if (!stacks || !trackedStage(stage)) return;
    stacks->stages[stage].pop(
        [stage](uint32_t state, uint32_t value) { sendStageState(stage, state, value); });
}

void setLightEnabled(int index, bool on) {
    if (index < 0 || index >= kLightSlots) return;
    // The device is switched even without stacks; the set is recorded but not logged, so only
    // popAllStates restores it.
    if (engine.device) engine.device->LightEnable(DWORD(index), on);
    StateStacks* stacks = renderState.stacks.get();
    if (!stacks) return;
    const uint8_t bit = uint8_t(1u << index);
    stacks->lights.current =
        on ? uint8_t(stacks->lights.current | bit) : uint8_t(stacks->lights.current & ~bit);
}

void captureDeviceStatesOnce() {
    // The flag is set before the capture runs, so a first call made before the stacks exist is
    // never retried.
    if (renderState.deviceStatesCaptured) return;
    renderState.deviceStatesCaptured = true;
    captureDeviceStates();
}

void captureDeviceStates() {
    StateStacks* stacks = renderState.stacks.get();
    if (!stacks) return;
    if (gfx::Device* device = engine.device) {
        for (auto [first, last] : kDefinedRenderStates)
            for (uint32_t state = first; state <= last; ++state) {
                DWORD value = 0;
                // A state the device will not report keeps its previous value in the table.
                if (device->GetRenderState(D3DRENDERSTATETYPE(state), &value) == D3D_OK)
                    stacks->renderStates.setCurrent(state, value);
            }
        for (TrackedStateStack& stage : stacks->stages)
            for (uint32_t state : kCapturedStageStates) {
                DWORD value = 0;
                if (device->GetTextureStageState(DWORD(stage.stage()), D3DTEXTURESTAGESTATETYPE(state),
                                                 &value) == D3D_OK)
                    stage.setCurrent(state, value);
            }
    }
    // After a capture every light is off, and the saved sets hold one empty set for popAllStates
    // to fall back to.
    sendLightSet(0);
    stacks->lights.current = 0;
    stacks->lights.saved.assign(1, 0);
}

void pushAllStates() {
    StateStacks* stacks = renderState.stacks.get();
    if (!stacks) return;
    stacks->renderStates.pushMark();
    for (TrackedStateStack& stage : stacks->stages) stage.pushMark();
    // The light set is pushed alongside the marks so that popAllStates can remove it in the same
    // order.
    stacks->lights.saved.push_back(stacks->lights.current);
}

void popAllStates() {
    StateStacks* stacks = renderState.stacks.get();
    if (!stacks) return;
    stacks->renderStates.pop(sendRenderState);
    for (int stage = 0; stage < kTrackedStageCount; ++stage) popTextureStageState(stage);
    LightEnableStack& lights = stacks->lights;
    if (!lights.saved.empty()) lights.saved.pop_back();
    // Sends the set below the one just removed, or 0 when none is left. After a capture, which
    // leaves saved as {0}, a push saves the current set and the matching pop removes it and sends
    // 0.
    const uint8_t restored = lights.saved.empty() ? 0 : lights.saved.back();
    sendLightSet(restored);
    // The bookkeeping follows the device: a light a scene switched on is off again for the next scene in
    // the record as well as on the device, so the set the next push saves is the one the scene saw at
    // its start rather than one that still carries the previous scene's lights.
    lights.current = restored;
}

}  // namespace render
