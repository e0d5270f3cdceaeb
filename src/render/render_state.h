#pragma once
// `RenderState`: the rendering subsystem's process-wide state, one record: the camera, the light schemes
// and PRT pool the demo description declares, the clear colour scripts set, the tracked render-state
// stacks, and the lights scripts switched on.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dx/font_library.h"
#include "platform/dx/math.h"
#include "platform/dx/shader_cache.h"
#include "render/billboards/billboards_state.h"
#include "render/camera_state.h"
#include "render/fonts/fonts_state.h"
#include "render/light_schemes.h"
#include "render/meshes/meshes_state.h"
#include "render/prt_pool.h"
#include "render/textures/texture_state.h"
#include "render/tracked_state.h"

namespace render {

struct RenderState {
    CameraState camera;
    std::map<std::string, LightScheme> lightSchemes;
    std::map<std::string, PrtPoolEntry> prtPool;

    // The colour the timeline clears each frame to, as scripts last set it (setClearColor). Element 0 is
    // unused; elements 1, 2, 3 are red, green and blue (0-255 once masked to a byte).
    int clearColor[4] = {0, 0, 0, 64};

    // The tracked stacks, from the first registration of the render-state functions on; null before,
    // so code that runs without scripts (tools, the loader screen) leaves the device's state alone.
    std::unique_ptr<StateStacks> stacks;
    // The device's states have been read into the stacks, once, before the first scene call.
    bool deviceStatesCaptured = false;

    // Per light index: whether a script light is switched on (1) and where it is, as scripts set them.
    std::vector<int32_t> lightEnabledFlags;
    std::vector<dx::Vector3> lightPositions;

    // Translated effect shaders by source hash, in memory and in the per-user cache directory; made on
    // the first effect load (tests put a memory-only one here first).
    std::unique_ptr<dx::ShaderCache> shaderCache;

    // Common render-target pools and shared texture registries (textures/).
    TextureState textures;

    MeshesState meshes;
    BillboardsState billboards;
    // System fonts for extruded and screen text, opened on first use.
    std::unique_ptr<dx::FontLibrary> fontLibrary;
    FontsState fonts;
};

extern RenderState renderState;

}  // namespace render
