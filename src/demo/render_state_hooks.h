#pragma once
// How the timeline saves and restores the device's render state around scene calls. The render-state
// stack fills these in; while it is not connected they do nothing and scenes share one state.

#include <functional>

namespace demo {

struct RenderStateHooks {
    std::function<void()> captureDefaults;  // once, before the first save
    std::function<void()> save;
    std::function<void()> restore;
};

RenderStateHooks& renderStateHooks();

}  // namespace demo
