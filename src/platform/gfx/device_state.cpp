// State setters and getters: store, mark dirty, never touch OpenGL.

#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/vertex_buffer.h"
#include "platform/gfx/vertex_declaration.h"

namespace gfx {

// ---- [render states] ----

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Any state index at or past kRenderStateCount is rejected before it can index the
    // renderStates array.
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    DWORD& stored = state_.renderStates[state];
    // Writing the value already stored returns at once, so redundant calls neither mark a group
    // dirty nor raise any version counter.
    if (stored == value) return D3D_OK;
    stored = value;
    // States whose group is None are stored and read back but dirty nothing.
    const StateGroup group = renderStateGroup(state);
    if (group != StateGroup::None) dirty_.groups.set(size_t(group));
    // Uniform-group states also raise one of three version counters, picked by state, so only the
    // uniform set that the state feeds is seen as changed.
    if (group == StateGroup::Uniforms) {
        if (state == D3DRS_AMBIENT)
            ++lightingVersion_;
        else if (state == D3DRS_TEXTUREFACTOR || state == D3DRS_ALPHAREF)
            ++factorVersion_;
        else
            ++fogVersion_;  // fog colour, range and density; point size
    }
    // The clip planes are applied as OpenGL clip distances as well as generated into the program.
    if (state == D3DRS_CLIPPLANEENABLE) dirty_.groups.set(size_t(StateGroup::Raster));
    return D3D_OK;
}

// Reads back the stored value only; nothing is queried from OpenGL.
HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = state_.renderStates[state];
    return D3D_OK;
}

// ---- [samplers] ----

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // samplerSlot returns a negative slot for a sampler number it does not map, and that is
    // rejected here; type 0 is not a valid sampler state.
    const int slot = samplerSlot(sampler);
    if (slot < 0 || type == 0 || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    DWORD& stored = state_.samplerStates[slot][type];
    if (stored == value) return D3D_OK;
    stored = value;
    // Samplers are dirtied per slot, one bit each, so slot 3 sets bit 0x8.
    dirty_.samplers |= 1u << slot;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const {
    const int slot = samplerSlot(sampler);
    if (slot < 0 || type == 0 || type >= kSamplerStateCount || !value) return D3DERR_INVALIDCALL;
    *value = state_.samplerStates[slot][type];
    return D3D_OK;
}

// The same slot mapping as the sampler states is used, so a texture and its sampler states share a
// dirty bit position.
HRESULT Device::SetTexture(DWORD sampler, BaseTexture* texture) {
    const int slot = samplerSlot(sampler);
    if (slot < 0) return D3DERR_INVALIDCALL;
    BaseTexture*& stored = state_.textures[slot];
    if (stored == texture) return D3D_OK;
    // The new texture is referenced before the old one is released, so the device holds exactly
    // one reference to what is bound; passing null unbinds the slot.
    if (texture) texture->AddRef();
    if (stored) stored->Release();
    stored = texture;
    dirty_.textures |= 1u << slot;
    return D3D_OK;
}

// The caller receives its own reference to the texture and must Release it; an empty slot yields
// null.
HRESULT Device::GetTexture(DWORD sampler, BaseTexture** texture) const {
    const int slot = samplerSlot(sampler);
    if (slot < 0 || !texture) return D3DERR_INVALIDCALL;
    *texture = state_.textures[slot];
    if (*texture) (*texture)->AddRef();
    return D3D_OK;
}

// ---- [stages] ----

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stage states are checked only against the stage and type counts; type 0 is invalid, as for
    // samplers.
    if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount)
        return D3DERR_INVALIDCALL;
    DWORD& stored = state_.stageStates[stage][type];
    if (stored == value) return D3D_OK;
    stored = value;
    // One flag covers all stages, unlike the per-slot sampler and texture bits.
    dirty_.stages = true;
    // The constant and the bump-map matrix and luminance are uniforms.
    if (type == D3DTSS_CONSTANT || (type >= D3DTSS_BUMPENVMAT00 && type <= D3DTSS_BUMPENVMAT11) ||
        type == D3DTSS_BUMPENVLSCALE || type == D3DTSS_BUMPENVLOFFSET)
        ++factorVersion_;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (stage >= kTextureStageCount || type == 0 || type >= kTextureStageStateCount || !value)
        return D3DERR_INVALIDCALL;
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

// ---- [transforms] ----

namespace {

// Row-major product with out[r][c] = sum over k of a[r][k]·b[k][c]; with row vectors v·(a·b)
// applies a first, so an identity a returns b unchanged.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][column];
            out.m[row][column] = sum;
        }
    return out;
}

}  // namespace

// Unlike the other setters there is no equal-value shortcut: every call marks the transforms dirty
// and raises a version.
HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    const uint32_t slot = transformSlot(type);
    if (!matrix || slot >= kTransformSlots) return D3DERR_INVALIDCALL;
    state_.transforms[slot] = *matrix;
    dirty_.transforms = true;
    if (type == D3DTS_PROJECTION) {
        ++projectionVersion_;
    } else if (type >= D3DTS_TEXTURE0 && type < D3DTS_TEXTURE0 + 8) {
        ++textureMatrixVersion_;
    } else {
        // Every other valid slot, view included, counts as a world/view change.
        ++worldViewVersion_;
        // Lights and clip planes are given in world space and used in camera space: a new view moves them.
        if (type == D3DTS_VIEW) ++lightingVersion_, ++clipPlaneVersion_;
    }
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) const {
    const uint32_t slot = transformSlot(type);
    if (!matrix || slot >= kTransformSlots) return D3DERR_INVALIDCALL;
    *matrix = state_.transforms[slot];
    return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    const uint32_t slot = transformSlot(type);
    if (!matrix || slot >= kTransformSlots) return D3DERR_INVALIDCALL;
    // Direct3D's order: the given matrix first, then the current one.
    const D3DMATRIX product = multiply(*matrix, state_.transforms[slot]);
    return SetTransform(type, &product);
}

HRESULT Device::SetVertexDeclaration(VertexDeclaration* declaration) {
    // Setting the bound declaration again is a no-op and keeps the layout version unchanged.
    if (declaration == declaration_) return D3D_OK;
    if (declaration) declaration->AddRef();
    if (declaration_) declaration_->Release();
    declaration_ = declaration;
    if (declaration) {
        // A declaration overrides any FVF, and the FVF is zeroed so GetFVF reports 0 while a
        // declaration is bound.
        state_.fvf = 0;
        vertexLayout_ = declaration->layout();
    } else {
        // Unbinding falls back to the FVF layout; after a declaration was bound state_.fvf is 0
        // here, so the layout becomes that of FVF 0.
        vertexLayout_ = fvfLayout(state_.fvf);
    }
    ++vertexLayoutVersion_;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(VertexDeclaration** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = declaration_;
    if (declaration_) declaration_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
    // Setting any FVF, even the current one, while a declaration is bound drops the declaration,
    // since the early return needs no declaration bound.
    if (fvf == state_.fvf && !declaration_) return D3D_OK;
    if (declaration_) declaration_->Release();
    declaration_ = nullptr;
    vertexLayout_ = fvfLayout(fvf);
    ++vertexLayoutVersion_;
    state_.fvf = fvf;
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) const {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return D3D_OK;
}

// ---- [lights and material] ----
// Stored and read back; the lighting code of the generated programs reads them as uniforms.

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
    // The material only feeds uniforms, so it raises the lighting version without dirtying any
    // state group.
    if (!material) return D3DERR_INVALIDCALL;
    state_.material = *material;
    ++lightingVersion_;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) const {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
    // Only point, spot and directional types are accepted; the index is not bounded because lights
    // are kept in a map keyed by index.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    state_.lights[index] = *light;
    // Unlike the material, a light change also marks the Program group dirty.
    dirty_.groups.set(size_t(StateGroup::Program));
    ++lightingVersion_;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) const {
    const auto found = state_.lights.find(index);
    if (!light || found == state_.lights.end()) return D3DERR_INVALIDCALL;
    *light = found->second;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, int32_t enable) {
    // Enabling a light that was never set gives it Direct3D's default: a white directional light along +z.
    if (!state_.lights.count(index)) {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        state_.lights[index] = light;
    }
    // Any non-zero value enables; the stored flag is a bool, so GetLightEnable reports exactly 1
    // or 0.
    state_.lightEnabled[index] = enable != 0;
    dirty_.groups.set(size_t(StateGroup::Program));
    ++lightingVersion_;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, int32_t* enable) const {
    const auto found = state_.lightEnabled.find(index);
    // Asking about a light that was never set or enabled is an error rather than a plain 0.
    if (!enable || !state_.lights.count(index)) return D3DERR_INVALIDCALL;
    *enable = found != state_.lightEnabled.end() && found->second ? 1 : 0;
    return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
    // The index is bounded by the clip-plane array, and plane must point to four floats, the
    // plane's four coefficients.
    if (!plane || index >= state_.clipPlanes.size()) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) state_.clipPlanes[index][i] = plane[i];
    // Only the clip-plane version is raised; no state group is dirtied here.
    ++clipPlaneVersion_;
    return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) const {
    if (!plane || index >= state_.clipPlanes.size()) return D3DERR_INVALIDCALL;
    for (int i = 0; i < 4; ++i) plane[i] = state_.clipPlanes[index][i];
    return D3D_OK;
}

// ---- [streams] ----

HRESULT Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    // Only stream 0 exists; offset and stride are stored without checks.
    if (stream != 0) return D3DERR_INVALIDCALL;
    // Referencing before releasing means rebinding the bound buffer leaves its reference count
    // unchanged.
    if (buffer) buffer->AddRef();
    if (stream_) stream_->Release();
    stream_ = buffer;
    streamOffset_ = offset;
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride) {
    if (stream != 0 || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
    *buffer = stream_;
    if (stream_) stream_->AddRef();
    *offset = streamOffset_;
    *stride = streamStride_;
    return D3D_OK;
}

// Null unbinds the index buffer; the reference order matches SetStreamSource.
HRESULT Device::SetIndices(IndexBuffer* buffer) {
    if (buffer) buffer->AddRef();
    if (indices_) indices_->Release();
    indices_ = buffer;
    return D3D_OK;
}

HRESULT Device::GetIndices(IndexBuffer** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = indices_;
    if (indices_) indices_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetSoftwareVertexProcessing(int32_t software) {
    // The flag is only stored here.
    state_.softwareVertexProcessing = software != 0;
    return D3D_OK;
}

}  // namespace gfx
