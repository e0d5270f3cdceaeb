#pragma once
// Tracked render state: the render-state and texture-stage changes that scripts (and the renderers acting
// for them) make go through setters that remember the value each change replaced. A mark taken before a
// stretch of changes lets the whole stretch be walked back in reverse order. The timeline takes a mark
// before every scene call and walks back after it, so each scene starts from the same state whatever
// the previous one did; scripts nest their own marks inside (pushRenderState / popRenderState).
//
// Only stages 0-3 are tracked, and the light-enable set covers lights 0-7; other stages and lights given
// to these functions are ignored.
//
// The stacks (`RenderState::stacks`) exist from the first script registration on (`createStateStacks`);
// before that every operation here does nothing, so code that runs without scripts (tools, the loader
// screen) is unaffected.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace render {

// One tracked table: the current values, the values each change replaced (per entry), the order in which
// entries changed, and the marks (change-log lengths) to walk back to.
class TrackedStateStack {
public:
    // `stage` < 0: the render-state table; 0-3: that texture stage.
    TrackedStateStack(uint32_t entries, int stage);

    uint32_t size() const { return uint32_t(current_.size()); }
    int stage() const { return stage_; }
    uint32_t current(uint32_t entry) const { return current_[entry]; }
    // Sets the value without logging it (reading the device's initial values).
    void setCurrent(uint32_t entry, uint32_t value) { current_[entry] = value; }

    // Logs the change and makes `value` current; the caller sends it to the device.
    void change(uint32_t entry, uint32_t value);
    void pushMark() { marks_.push_back(changeLog_.size()); }
    // Walks back every change made since the top mark (removing the mark), newest first, calling
    // `apply(entry, value)` for each restored value.
    template <class Apply>
    void pop(Apply apply);

    size_t markCount() const { return marks_.size(); }
    // The entries changed since the stack was made, oldest first (what a pop would walk back).
    const std::vector<uint32_t>& changeLog() const { return changeLog_; }

private:
    int stage_;
    std::vector<uint32_t> current_;
    std::vector<std::vector<uint32_t>> saved_;
    std::vector<uint32_t> changeLog_;
    std::vector<size_t> marks_;
};

// The lights switched on (bit i: light i), with the sets saved by the timeline.
struct LightEnableStack {
    uint8_t current = 0;
    std::vector<uint8_t> saved;
};

constexpr int kTrackedStageCount = 4;
constexpr uint32_t kRenderStateEntries = 210;
constexpr uint32_t kStageStateEntries = 33;
constexpr int kLightSlots = 8;

struct StateStacks {
    TrackedStateStack renderStates{kRenderStateEntries, -1};
    std::array<TrackedStateStack, kTrackedStageCount> stages{
        TrackedStateStack{kStageStateEntries, 0}, TrackedStateStack{kStageStateEntries, 1},
        TrackedStateStack{kStageStateEntries, 2}, TrackedStateStack{kStageStateEntries, 3}};
    LightEnableStack lights;
};

// Creates the stacks once; later calls keep the existing ones.
void createStateStacks();

// The tracked setters. Both send the value to the device (when there is one).
void setTrackedRenderState(uint32_t state, uint32_t value);
void setTrackedStageState(int stage, uint32_t state, uint32_t value);

// Script pushes and pops of one table.
void pushRenderState();
void popRenderState();
void pushTextureStageState(int stage);
void popTextureStageState(int stage);

// Switches light `index` (0-7) on or off on the device and in the current light-enable set.
void setLightEnabled(int index, bool on);

// The timeline's operations: read the device's states once before the first scene renders; save all
// stacks before a scene call and restore them after it.
void captureDeviceStatesOnce();
// Reads the device's states into the stacks (again): for a device that replaced the first one.
void captureDeviceStates();
void pushAllStates();
void popAllStates();

// ---- implementation ----

template <class Apply>
void TrackedStateStack::pop(Apply apply) {
    // More pops than pushes: walk back to the very beginning.
    size_t mark = 0;
    if (!marks_.empty()) {
        mark = marks_.back();
        marks_.pop_back();
    }
    while (changeLog_.size() > mark) {
        const uint32_t entry = changeLog_.back();
        changeLog_.pop_back();
        std::vector<uint32_t>& values = saved_[entry];
        current_[entry] = values.back();
        values.pop_back();
        apply(entry, current_[entry]);
    }
}

}  // namespace render
