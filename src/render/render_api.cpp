/*
 * Hands each of the rendering subsystem's registration routines to the script API table, each
 * under its own ApiStep.
 */
#include "render/render_api.h"

#include "render/blocks/blocks_api.h"
#include "render/effects/effect_api.h"
#include "render/fonts/fonts_api.h"
#include "render/meshes/meshes_api.h"
#include "render/partition/partition_api.h"
#include "render/post/post_process_api.h"
#include "render/render_state_api.h"
#include "render/textures/texture_api.h"
#include "script/api_table.h"

namespace render {

// Each routine is tied to a step by its ApiStep value. registerRenderStateApi, under RenderState,
// is the one that also creates the tracked state stacks, so the functions that push and pop state
// depend on that step being installed.
void installScriptApi() {
    script::installRegistration(script::ApiStep::Textures, registerTextureApi);
    script::installRegistration(script::ApiStep::Effects, registerEffectApi);
    script::installRegistration(script::ApiStep::Meshes, registerMeshesApi);
    script::installRegistration(script::ApiStep::Fonts, registerFontsApi);
    script::installRegistration(script::ApiStep::RenderState, registerRenderStateApi);
    script::installRegistration(script::ApiStep::PostProcessing, registerPostProcessApi);
    script::installRegistration(script::ApiStep::SpacePartition, registerSpacePartitionApi);
    script::installRegistration(script::ApiStep::RenderBlocks, registerRenderBlocksApi);
}

}  // namespace render
