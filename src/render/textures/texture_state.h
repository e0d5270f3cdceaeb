#pragma once
// The textures area's process-wide state (a part of render::RenderState): the pools of common render
// targets and the three name-keyed registries through which scenes share textures. Entries keep their
// objects alive until the process ends; the pools only grow.

#include <map>
#include <string>
#include <vector>

#include "render/textures/texture_handle.h"

namespace render {

// Format codes of createRenderTargetWithFormat and the pools: 1 A16B16G16R16F, 2 A32B32G32R32F, 3 R32F,
// anything else (-1 by convention) the utility library's choice.
constexpr int32_t kAnyFormat = -1;

struct CommonTextureTarget {
    int32_t key, width, height, formatCode, mipmapped;
    TextureHandle texture;
};

struct CommonSurfaceTarget {
    int32_t key, width, height;
    SurfaceHandle surface;
};

struct TextureState {
    std::vector<CommonTextureTarget> textureTargets;  // in insertion order; the first match wins
    std::vector<CommonSurfaceTarget> surfaceTargets;
    std::map<std::string, TextureHandle> sharedTextures;
    std::map<std::string, VolumeTextureHandle> sharedVolumeTextures;
    std::map<std::string, CubeTextureHandle> sharedCubeTextures;
};

}  // namespace render
