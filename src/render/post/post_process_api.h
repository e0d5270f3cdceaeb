#pragma once
// The post-processing step of the script API: the `postProcess` type, createBlur and executePostProcess.

#include "script/registrar.h"

namespace render {

void registerPostProcessApi(script::Registrar& r);

}  // namespace render
