#pragma once
// The rendering subsystem's part of the script API.

namespace render {

// Puts the rendering registration routines (textures, render state) into their steps of the script API.
// Call before the first scriplet compiles.
void installScriptApi();

}  // namespace render
