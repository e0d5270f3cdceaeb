#pragma once
// The script type `effect` and its methods, and generateProceduralTextureFromFile, in their
// registration order (installed into script::ApiStep::Effects by render's installScriptApi).

#include "script/registrar.h"

namespace render {

void registerEffectApi(script::Registrar& r);

}  // namespace render
