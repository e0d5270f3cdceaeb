#pragma once
// A compiled effect on the device, with the calls of D3DX's effect interface that the system uses:
// parameters by name or semantic, typed setters, techniques, Begin/BeginPass/CommitChanges/EndPass/End
// with the state saving Begin's flags ask for.
//
// Parameter values are kept in Direct3D 9 register layout (a float4x4 in column-major packing is four
// registers, one column each), so passing them to the device is a copy. BeginPass applies the pass's
// state assignments and hands the device every parameter its shaders read; CommitChanges hands over
// only what was set since. Handles are 1-based indices; 0 is no parameter (setters ignore it, as D3DX
// ignores a null handle).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dx/effect_description.h"
#include "platform/dx/effect_lexer.h"
#include "platform/dx/shader_translator.h"
#include "platform/gfx/d3d_types.h"

namespace gfx {
class Device;
class BaseTexture;
class Texture;
class VertexShader;
class PixelShader;
}  // namespace gfx

namespace dx {

class ShaderCache;

using EffectHandle = uint32_t;
constexpr EffectHandle kNoHandle = 0;

// Begin's flags.
constexpr DWORD D3DXFX_DONOTSAVESTATE = 1;
constexpr DWORD D3DXFX_DONOTSAVESHADERSTATE = 2;
constexpr DWORD D3DXFX_DONOTSAVESAMPLERSTATE = 4;

class Effect {
public:
    // Parses and compiles `text` (the file `fileName`). Null when the file does not parse or a shader
    // does not compile; `errors` then holds one message per problem, naming the file and line.
    static std::unique_ptr<Effect> create(gfx::Device& device, const std::string& text,
                                          const std::string& fileName, const IncludeReader& include,
                                          ShaderCache* cache, std::vector<std::string>& errors);
    // Parses and translates every shader of `text` without a device (authoring checks); false with the
    // messages in `errors`. Warnings (asm blocks, unknown states) are added to `errors` too.
    static bool check(const std::string& text, const std::string& fileName, const IncludeReader& include,
                      ShaderCache* cache, std::vector<std::string>& errors);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    const EffectDescription& description() const { return d_; }

    EffectHandle GetParameterByName(EffectHandle parent, const std::string& name) const;
    EffectHandle GetParameterBySemantic(EffectHandle parent, const std::string& semantic) const;
    EffectHandle GetTechniqueByName(const std::string& name) const;
    EffectHandle GetTechnique(uint32_t index) const;
    EffectHandle GetCurrentTechnique() const { return technique_; }
    HRESULT SetTechnique(EffectHandle technique);
    // Fails for a technique with a pass whose shader could not be made (an asm block).
    HRESULT ValidateTechnique(EffectHandle technique) const;

    HRESULT Begin(uint32_t* passes, DWORD flags);
    HRESULT BeginPass(uint32_t pass);
    HRESULT CommitChanges();
    HRESULT EndPass();
    HRESULT End();

    HRESULT SetFloat(EffectHandle p, float value);
    HRESULT SetInt(EffectHandle p, int32_t value);
    HRESULT SetBool(EffectHandle p, bool value);
    // Four floats; a shorter parameter takes the first components.
    HRESULT SetVector(EffectHandle p, const float value[4]);
    HRESULT SetVectorArray(EffectHandle p, const float* vectors, uint32_t count);
    HRESULT SetMatrix(EffectHandle p, const D3DMATRIX& m);
    HRESULT SetMatrixArray(EffectHandle p, const D3DMATRIX* m, uint32_t count);
    // Floats in the parameter's own order: element after element, each row by row.
    HRESULT SetFloatArray(EffectHandle p, const float* values, uint32_t count);
    HRESULT SetIntArray(EffectHandle p, const int32_t* values, uint32_t count);
    HRESULT SetTexture(EffectHandle p, gfx::BaseTexture* texture);
    HRESULT GetFloatArray(EffectHandle p, float* values, uint32_t count) const;
    HRESULT GetMatrix(EffectHandle p, D3DMATRIX* m) const;
    gfx::BaseTexture* GetTexture(EffectHandle p) const;

    const EffectParameter* parameter(EffectHandle p) const {
        return p && p <= d_.parameters.size() ? &d_.parameters[p - 1] : nullptr;
    }

private:
    struct Value;
    struct CompiledShader;
    struct SavedState;

    Effect(gfx::Device& device, EffectDescription description);
    bool compileShaders(ShaderCache* cache, std::vector<std::string>& errors);
    HRESULT setLogical(EffectHandle p, const float* values, uint32_t count, uint32_t start = 0);
    void changed(uint32_t index);
    int shaderFor(const StateAssignment& a) const;
    void apply(const StateAssignment& a);
    void applySampler(const EffectParameter& sampler, DWORD stage);
    void uploadParameters(bool all);
    void save(const EffectTechnique& t, DWORD flags);
    void restore();
    std::vector<float> numbersOf(const StateValue& v) const;
    DWORD dwordOf(const StateAssignment& a) const;

    gfx::Device& device_;
    EffectDescription d_;
    std::vector<Value> values_;
    std::vector<CompiledShader> shaders_;
    EffectHandle technique_ = kNoHandle;
    int activePass_ = -1;
    bool begun_ = false;
    uint64_t version_ = 0, committed_ = 0;
    int passVertex_ = -1, passPixel_ = -1;  // the shaders of the pass that began
    std::unique_ptr<SavedState> saved_;
};

}  // namespace dx
