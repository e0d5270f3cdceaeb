#pragma once
// The billboard, line and trail functions of the meshes step.

#include "render/billboards/billboard_builders.h"
#include "script/registrar.h"

namespace gfx {
class Device;
}

namespace render {

struct EffectData;

// A batch (positions already in world space) built and drawn as the script functions do: the world set
// to the identity for the draw, lighting off, the stage modulating by the vertex colour when the batch is
// dimmed; the world is put back. With an effect, the draw runs inside its pass 0.
void drawBillboardBatch(gfx::Device& device, const BillboardBatch& batch, const FacingBasis& basis,
                        const dx::Vector3& eye, EffectData* effect = nullptr);

void registerBillboardsApi(script::Registrar& r);

}  // namespace render
