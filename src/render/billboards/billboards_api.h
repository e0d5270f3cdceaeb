#pragma once
// The billboard, line and trail functions of the meshes step.

#include "script/registrar.h"

namespace render {

void registerBillboardsApi(script::Registrar& r);

}  // namespace render
