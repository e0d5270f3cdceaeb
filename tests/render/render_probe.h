#pragma once
// The render-state step of the script API with one function more for tests:
// "void recordRenderState(int)" records the device's value of a render state at the moment a script
// calls it.

#include <string>

#include "../common/call_log.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/render_api.h"
#include "render/render_state_api.h"
#include "script/api_table.h"

namespace render::testing {

inline void recordRenderState(int state) {
    DWORD value = 0;
    engine.device->GetRenderState(D3DRENDERSTATETYPE(state), &value);
    test::recordCall(std::to_string(value));
}

inline void registerWithProbe(script::Registrar& r) {
    registerRenderStateApi(r);
    r.function("void recordRenderState(int)", asFUNCTION(recordRenderState));
}

// The rendering steps, with the probe in the render-state step.
inline void installRenderApiWithProbe() {
    installScriptApi();
    script::installRegistration(script::ApiStep::RenderState, registerWithProbe);
}

}  // namespace render::testing
