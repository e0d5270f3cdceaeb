#pragma once
// The effect a script hands to a renderer (`effect &in` / `effect &inout` arguments of the meshes,
// billboards and render blocks steps). Those renderers draw without an effect when the handle is empty
// or its file did not compile, so this gives null for both.

#include "render/effects/effect_handle.h"
#include "script/resource_handle.h"

namespace render {

inline EffectData* scriptEffect(const script::ResourceHandle& value) {
    const auto* handle = value.as<EffectDataHandle>();
    EffectData* data = handle ? handle->get() : nullptr;
    return data && data->effect ? data : nullptr;
}

// Runs pass 0 of `effect` (null: none) around `draw`: Begin with flags 0, which binds the view and the
// device's current world, BeginPass(0), the draw, EndPass and End. The plain End leaves the effect's
// texture parameters bound, as the renderers' effect draws have always done. The draw happens even when
// the effect refuses to begin (a script that has begun it already draws inside its own pass), and only
// what was begun here is ended, so a script's own pass is never closed under it. Inside the script's pass
// the matrices begin bound are committed before the draw, as a render block commits each instance's:
// otherwise the pass's shaders would place the object by whatever they received last.
template <class Draw>
void drawInPassZero(EffectData* effect, Draw&& draw) {
    uint32_t passes = 0;
    const bool begun = effect && effect->begin(passes, 0) == 0;
    const bool inPass = begun && effect->beginPass(0) == 0;
    if (effect && !begun) effect->commitChanges();  // refused when no pass is open: nothing to update
    draw();
    if (inPass) effect->endPass();
    if (begun) effect->endNoCleanup();
}

}  // namespace render
