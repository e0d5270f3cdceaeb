#pragma once
// Everything the device remembers between calls, in one plain record, plus the dirty marks that say what
// OpenGL has not seen yet. Setters store the value and mark its group; the draw or clear that needs a
// group applies the whole group once (the depth test reads ZENABLE, ZWRITEENABLE and ZFUNC together),
// so a state set twice between draws costs nothing.

#include <array>
#include <bitset>
#include <map>

#include "platform/gfx/d3d_types.h"

namespace gfx {

class BaseTexture;

// The representative of a group of render states that OpenGL takes together. Extending the pipeline
// means adding a group and its apply function, or moving a state out of `None`.
enum class StateGroup : uint8_t {
    None,        // stored and read back only: no effect on OpenGL yet
    Depth,       // ZENABLE, ZWRITEENABLE, ZFUNC
    Cull,        // CULLMODE
    Blend,       // ALPHABLENDENABLE, SRC/DESTBLEND(ALPHA), BLENDOP(ALPHA), SEPARATEALPHABLENDENABLE, BLENDFACTOR
    ColorWrite,  // COLORWRITEENABLE
    Scissor,     // SCISSORTESTENABLE
    Raster,      // FILLMODE, DEPTHBIAS, SLOPESCALEDEPTHBIAS, CLIPPLANEENABLE (the OpenGL clip distances)
    Stencil,     // STENCIL*, TWOSIDEDSTENCILMODE, CCW_STENCIL*
    Program,     // states that change the generated program (alpha test func, lighting, fog mode, ...)
    Uniforms,    // states that are uniforms of the generated program (TEXTUREFACTOR, ALPHAREF, ...)
    Count
};

StateGroup renderStateGroup(uint32_t state);

// Transform slots: the 24 Direct3D transform values below 256 and 256 world matrices.
constexpr uint32_t kTransformSlots = 24 + 256;
inline uint32_t transformSlot(D3DTRANSFORMSTATETYPE type) { return type >= 256 ? 24 + (type - 256) : type; }

struct DeviceState {
    std::array<DWORD, kRenderStateCount> renderStates{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerCount> samplerStates{};
    std::array<std::array<DWORD, kTextureStageStateCount>, kTextureStageCount> stageStates{};
    std::array<D3DMATRIX, kTransformSlots> transforms{};
    std::array<BaseTexture*, kSamplerCount> textures{};  // each holds a reference
    DWORD fvf = 0;
    D3DVIEWPORT9 viewport{};
    D3DMATERIAL9 material{};
    std::map<DWORD, D3DLIGHT9> lights;
    std::map<DWORD, bool> lightEnabled;
    std::array<std::array<float, 4>, 6> clipPlanes{};
    bool softwareVertexProcessing = false;
};

// The Direct3D device defaults; `autoDepth` is whether the device was created with a depth buffer, which
// decides the initial ZENABLE.
void setDefaultStates(DeviceState& state, bool autoDepth);

// What OpenGL has not seen yet.
struct DirtyState {
    std::bitset<size_t(StateGroup::Count)> groups;
    uint32_t samplers = 0;  // bit per sampler slot
    uint32_t textures = 0;  // bit per sampler slot
    bool transforms = false;
    bool viewport = false;
    bool stages = false;  // any texture stage state (they all feed the program key or its uniforms)

    void markAll() {
        groups.set();
        samplers = textures = (1u << kSamplerCount) - 1;
        transforms = viewport = stages = true;
    }
};

// Index of a sampler number as the device stores it (0..15 pixel samplers, then the displacement and
// vertex samplers), or -1 when Direct3D has no such sampler.
int samplerSlot(DWORD sampler);

}  // namespace gfx
