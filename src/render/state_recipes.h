#pragma once
// The texture-stage, blend and draw recipes scripts pick by name (textureOp_*, blendOp_*, drawOp_*) and
// the fog switches. Each recipe is a fixed list of state changes, made in order; most go through the
// tracked setters so the timeline undoes them after the scene, a few (fill mode, clip plane, fog) go to
// the device directly and stay.

#include "script/registrar.h"

namespace render {

void registerStateRecipes(script::Registrar& r);

// The blendOp_null recipe, for renderers that finish with it (the supersampled overlay).
void applyBlendOpNull();

}  // namespace render
