#pragma once
// The scripts' render state, camera, lights and materials API, as one registration step.

#include "script/registrar.h"

namespace render {

// Creates the tracked state stacks (first time only) and registers every function and type of the step.
void registerRenderStateApi(script::Registrar& r);

}  // namespace render
