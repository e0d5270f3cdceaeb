#pragma once
// The scripts' render state, camera, lights and materials API, as one registration step.

#include "script/registrar.h"

namespace render {

// Creates the tracked state stacks (first time only) and registers every function and type of the step.
void registerRenderStateApi(script::Registrar& r);

// Puts registerRenderStateApi into its step of the script API and connects the timeline's save and
// restore of render state to the tracked stacks. Call once, before the first scriplet compiles.
void installScriptApi();

}  // namespace render
