#pragma once
// The render blocks step of the script API: `renderBlock`.

#include "render/blocks/render_block.h"
#include "script/registrar.h"

namespace render {

// Draws a block's planned instances with the device: each instance's world, then its mesh (all subsets).
// `bindInstance`, when given, runs for every planned instance, drawn or not, after its world is set (the
// bound effect takes its matrices there). The world is put back afterwards.
void drawRenderBlock(const RenderBlock& block, const BlockDrawParameters& parameters,
                     const std::function<void()>& bindInstance = {});

void registerRenderBlocksApi(script::Registrar& r);

}  // namespace render
