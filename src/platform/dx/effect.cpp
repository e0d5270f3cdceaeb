// Sections: [creation] [lookups] [techniques and passes] [state assignments] [saving] [uploads]
// (the typed setters are in effect_values.cpp)

#include "platform/dx/effect.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

#include "platform/dx/effect_parser.h"
#include "platform/dx/effect_states.h"
#include "platform/dx/effect_value_layout.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"

namespace dx {

// One slot per entry of d_.shaders, at the same index. usable is set only when translation and the
// device's create call both succeeded; Texture-stage slots and failed ones stay unusable with null
// shaders, which apply treats as no shader. parameters holds indices into d_.parameters: the only
// ones uploadParameters sends, and the ones save searches for samplers.
struct Effect::CompiledShader {
    gfx::VertexShader* vertex = nullptr;
    gfx::PixelShader* pixel = nullptr;
    std::vector<uint32_t> parameters;  // parameters the shader reads
    bool usable = false;
};

// Device values captured by save when Begin runs and put back by restore at End. Each list keeps
// its entries in capture order, keyed by stage, index or state number.
struct Effect::SavedState {
    std::vector<std::pair<uint32_t, DWORD>> renderStates;
    std::vector<std::tuple<uint32_t, uint32_t, DWORD>> stageStates, samplerStates;
    std::vector<std::pair<uint32_t, gfx::BaseTexture*>> textures;  // hold references
    std::vector<std::pair<uint32_t, D3DMATRIX>> transforms;
    std::vector<std::pair<uint32_t, D3DLIGHT9>> lights;
    std::vector<std::pair<uint32_t, int32_t>> lightEnables;
    // material says whether materialValue was captured; only the first Material assignment
    // captures it.
    bool material = false;
    D3DMATERIAL9 materialValue{};
    // shaders says whether vertex and pixel were captured; either may be null when the device had
    // none set.
    bool shaders = false;
    gfx::VertexShader* vertex = nullptr;  // hold references
    gfx::PixelShader* pixel = nullptr;

    SavedState() = default;
    // Not copyable: the destructor releases the held references, so two copies would release them
    // twice.
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;
    // References not handed back to the device by a restore.
    ~SavedState() {
        for (auto& [stage, texture] : textures)
            if (texture) texture->Release();
        if (vertex) vertex->Release();
        if (pixel) pixel->Release();
    }
};

// ---- [creation] ----

Effect::Effect(gfx::Device& device, EffectDescription description)
    : device_(device), d_(std::move(description)), values_(d_.parameters.size()) {
    // Every parameter gets its register block of valueRegisters(p) registers, four floats each,
    // all zero until an initializer writes it.
    for (size_t i = 0; i < d_.parameters.size(); ++i) {
        const EffectParameter& p = d_.parameters[i];
        values_[i].registers.assign(size_t(valueRegisters(p)) * 4, 0.0f);
        if (p.hasInitializer && p.isNumeric() && !p.initialValue.empty()) {
            // One number fills every component (float4 c = 0.5), as the compiler's scalar promotion does.
            std::vector<float> initial = p.initialValue;
            if (initial.size() == 1) initial.assign(p.componentCount(), initial[0]);
            // Initializer values beyond the parameter's component count are dropped; fewer values
            // leave the remaining components at 0.
            writeLogical(p, values_[i].registers, initial.data(),
                         uint32_t(std::min<size_t>(initial.size(), p.componentCount())), 0);
        }
    }
}

Effect::~Effect() {
    // An effect released between Begin and End leaves the device as it is (the device may be gone
    // already); the saved state only lets go of its references.
    saved_.reset();
    for (CompiledShader& s : shaders_) {
        if (s.vertex) s.vertex->Release();
        if (s.pixel) s.pixel->Release();
    }
    // Each value holds a texture reference, released here.
    for (Value& v : values_)
        if (v.texture) v.texture->Release();
}

// Parses, lays out registers, builds the effect and creates its shaders, in that order. A parse
// error, or any shader that fails to translate or to be created, gives null, with every message
// appended to `errors` under the FX: prefix.
std::unique_ptr<Effect> Effect::create(gfx::Device& device, const std::string& text,
                                       const std::string& fileName, const IncludeReader& include,
                                       ShaderCache* cache, std::vector<std::string>& errors) {
    ParseResult parsed = parseEffect(text, fileName, include);
    if (!parsed.errors.empty()) {
        for (const std::string& e : parsed.errors) errors.push_back("FX: " + e);
        return nullptr;
    }
    // Register layout is assigned before the description moves into the effect and before any
    // shader is translated.
    layoutRegisters(parsed.description);
    std::unique_ptr<Effect> effect(new Effect(device, std::move(parsed.description)));
    if (!effect->compileShaders(cache, errors)) return nullptr;
    return effect;
}

// The same parse and translation as create, but without a device. Warnings are reported only for a
// parse that succeeded, and every shader, Texture-stage ones included, is translated so all errors
// are collected before the result is returned.
bool Effect::check(const std::string& text, const std::string& fileName, const IncludeReader& include,
                   ShaderCache* cache, std::vector<std::string>& errors) {
    ParseResult parsed = parseEffect(text, fileName, include);
    for (const std::string& e : parsed.errors) errors.push_back("FX: " + e);
    if (!parsed.errors.empty()) return false;
    for (const std::string& w : parsed.description.warnings) errors.push_back("FX: " + w);
    layoutRegisters(parsed.description);
    bool ok = true;
    for (size_t i = 0; i < parsed.description.shaders.size(); ++i) {
        TranslatedShader t;
        ok &= translateShader(parsed.description, i, t, errors, cache);
    }
    return ok;
}

// shaders_ is sized to d_.shaders so a shader index from the description addresses its slot
// directly. A failure makes the result false, but the loop goes on, so one call reports every bad
// shader.
bool Effect::compileShaders(ShaderCache* cache, std::vector<std::string>& errors) {
    shaders_.resize(d_.shaders.size());
    bool ok = true;
    for (size_t i = 0; i < d_.shaders.size(); ++i) {
        const ShaderCompile& c = d_.shaders[i];
        // Texture shaders are run by the procedural fill, not by passes.
        if (c.stage == ShaderStage::Texture) continue;
        TranslatedShader t;
        if (!translateShader(d_, i, t, errors, cache)) {
            ok = false;
            continue;
        }
        std::string why;
        HRESULT hr = c.stage == ShaderStage::Vertex
                         ? device_.CreateVertexShader(t.code, &shaders_[i].vertex, &why)
                         : device_.CreatePixelShader(t.code, &shaders_[i].pixel, &why);
        if (FAILED(hr)) {
            // The driver's reason is joined with the shader's file, line and entry name.
            errors.push_back("FX: [" + c.where.file + "] line " + std::to_string(c.where.line) + ": " +
                             c.entry + " was translated but the driver refused it: " + why);
            ok = false;
            continue;
        }
        shaders_[i].parameters = t.parameters;
        shaders_[i].usable = true;
    }
    return ok;
}

// ---- [lookups] ----

namespace {

bool sameWithoutCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Handles are index plus one, so the first parameter is handle 1 and a miss returns kNoHandle. The
// parent handle is ignored, names match with case, and with duplicate names the first wins.
EffectHandle Effect::GetParameterByName(EffectHandle, const std::string& name) const {
    for (size_t i = 0; i < d_.parameters.size(); ++i)
        if (d_.parameters[i].name == name) return EffectHandle(i + 1);
    return kNoHandle;
}

EffectHandle Effect::GetParameterBySemantic(EffectHandle, const std::string& semantic) const {
    // Semantics are compared without case, as Direct3D does.
    for (size_t i = 0; i < d_.parameters.size(); ++i)
        if (sameWithoutCase(d_.parameters[i].semantic, semantic)) return EffectHandle(i + 1);
    return kNoHandle;
}

// Same handle scheme as parameters: the first technique with the name, as index plus one.
EffectHandle Effect::GetTechniqueByName(const std::string& name) const {
    for (size_t i = 0; i < d_.techniques.size(); ++i)
        if (d_.techniques[i].name == name) return EffectHandle(i + 1);
    return kNoHandle;
}

// Index 0 gives handle 1; an index past the last technique gives kNoHandle.
EffectHandle Effect::GetTechnique(uint32_t index) const {
    return index < d_.techniques.size() ? EffectHandle(index + 1) : kNoHandle;
}

// ---- [techniques and passes] ----

HRESULT Effect::SetTechnique(EffectHandle technique) {
    // Refused between Begin and End, and for handle 0 or a handle past the technique count.
    if (!technique || technique > d_.techniques.size() || begun_) return D3DERR_INVALIDCALL;
    technique_ = technique;
    return D3D_OK;
}

// A technique fails when a shader assignment holds a shader index of -2 or names a compiled shader
// that is not usable. Other negative indices pass unchecked.
HRESULT Effect::ValidateTechnique(EffectHandle technique) const {
    if (!technique || technique > d_.techniques.size()) return D3DERR_INVALIDCALL;
    for (const EffectPass& pass : d_.techniques[technique - 1].passes)
        for (const StateAssignment& a : pass.states) {
            if (a.cls != StateClass::VertexShader && a.cls != StateClass::PixelShader) continue;
            if (a.value.shaderIndex == -2) return E_FAIL;
            if (a.value.shaderIndex >= 0 && !shaders_[size_t(a.value.shaderIndex)].usable) return E_FAIL;
        }
    return D3D_OK;
}

// Needs a place to write the pass count and no Begin already open. With no technique chosen, the
// first one ValidateTechnique accepts becomes technique_ and stays chosen after End.
HRESULT Effect::Begin(uint32_t* passes, DWORD flags) {
    if (!passes || begun_) return D3DERR_INVALIDCALL;
    if (!technique_) {
        // Like D3DX, an effect without a chosen technique uses its first valid one.
        for (uint32_t i = 0; i < d_.techniques.size() && !technique_; ++i)
            if (ValidateTechnique(i + 1) == D3D_OK) technique_ = i + 1;
        if (!technique_) return D3DERR_INVALIDCALL;
    }
    const EffectTechnique& t = d_.techniques[technique_ - 1];
    *passes = uint32_t(t.passes.size());
    // State is captured before any pass sets it, so End can put it back; with
    // D3DXFX_DONOTSAVESTATE saved_ stays empty and End restores nothing.
    if (!(flags & D3DXFX_DONOTSAVESTATE)) save(t, flags);
    begun_ = true;
    return D3D_OK;
}

HRESULT Effect::BeginPass(uint32_t pass) {
    // Passes don't nest: a second BeginPass before EndPass fails.
    if (!begun_ || activePass_ >= 0) return D3DERR_INVALIDCALL;
    const EffectTechnique& t = d_.techniques[technique_ - 1];
    if (pass >= t.passes.size()) return D3DERR_INVALIDCALL;
    activePass_ = int(pass);
    // Cleared so a pass with no shader assignment uploads no parameters; apply sets them from the
    // pass's VertexShader and PixelShader assignments.
    passVertex_ = passPixel_ = -1;
    // States are applied in the order the pass lists them, so a later assignment to the same state
    // wins.
    for (const StateAssignment& a : t.passes[pass].states) apply(a);
    // all = true uploads every parameter the pass's shaders read, whatever its version.
    uploadParameters(true);
    return D3D_OK;
}

HRESULT Effect::CommitChanges() {
    // Works only inside a pass; sends just the values changed since the last upload.
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    uploadParameters(false);
    return D3D_OK;
}

HRESULT Effect::EndPass() {
    if (activePass_ < 0) return D3DERR_INVALIDCALL;
    // Device state stays as the pass set it; only End restores.
    activePass_ = -1;
    return D3D_OK;
}

HRESULT Effect::End() {
    if (!begun_) return D3DERR_INVALIDCALL;
    // End also closes a pass left open; restore runs only when Begin saved state.
    activePass_ = -1;
    begun_ = false;
    if (saved_) restore();
    return D3D_OK;
}

// ---- [state assignments] ----

std::vector<float> Effect::numbersOf(const StateValue& v) const {
    // Literal numbers, or else the current logical components of the named parameter; an unknown
    // or non-numeric parameter gives an empty list, which callers treat as no value.
    if (v.parameter.empty()) return v.numbers;
    const EffectHandle h = GetParameterByName(kNoHandle, v.parameter);
    const EffectParameter* p = parameter(h);
    if (!p || !p->isNumeric()) return {};
    std::vector<float> out(p->componentCount());
    readLogical(*p, values_[h - 1].registers, out.data(), uint32_t(out.size()));
    return out;
}

DWORD Effect::dwordOf(const StateAssignment& a) const {
    // A literal dword is used as written; otherwise the value comes from the parameter's numbers
    // by the state's kind. Float states take the bit pattern of n[0]. Color states pack A, R, G, B
    // bytes, each clamped to 0..1 and rounded: {1, 0.5, 0} gives alpha 255 and 0xFFFF8000.
    // Anything else truncates n[0] through int64, so 2.7 gives 2 and -1 gives 0xFFFFFFFF.
    if (a.value.parameter.empty()) return a.value.dword;
    const std::vector<float> n = numbersOf(a.value);
    // A parameter that cannot be read gives 0.
    if (n.empty()) return 0;
    const StateInfo* info = findState(a.name);
    if (info && info->kind == StateValueKind::Float) return std::bit_cast<DWORD>(n[0]);
    if (info && info->kind == StateValueKind::Color && n.size() >= 3) {
        auto byte = [](float f) { return DWORD(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return byte(n.size() > 3 ? n[3] : 1.0f) << 24 | byte(n[0]) << 16 | byte(n[1]) << 8 | byte(n[2]);
    }
    return DWORD(int64_t(n[0]));
}

// The compiled shader a VertexShader/PixelShader assignment selects now (-1: none).
int Effect::shaderFor(const StateAssignment& a) const {
    const StateValue& v = a.value;
    if (v.null) return -1;
    // A fixed index, -2 included, is returned as it is; apply and save treat any negative result
    // as no shader.
    if (v.shaderIndex >= 0 || v.shaderIndex == -2) return v.shaderIndex;
    // Otherwise the value names a shader array. The element is the literal index, or the current
    // value of the index parameter with negatives clamped to 0, so 2.9 picks element 2; an index
    // past the end or an unknown array gives -1.
    for (const ShaderArray& array : d_.shaderArrays) {
        if (array.name != v.parameter) continue;
        uint32_t index = v.dword;
        if (!v.indexParameter.empty()) {
            StateValue indexValue;
            indexValue.parameter = v.indexParameter;
            const std::vector<float> n = numbersOf(indexValue);
            index = n.empty() ? 0 : uint32_t(std::max(0.0f, n[0]));
        }
        return index < array.shaders.size() ? array.shaders[index] : -1;
    }
    return -1;
}

// A sampler block's Texture entry binds the texture parameter it names (null when the name is
// unknown); every other entry becomes a sampler state of `stage`, in block order.
void Effect::applySampler(const EffectParameter& sampler, DWORD stage) {
    for (const StateAssignment& s : sampler.samplerStates) {
        if (s.cls == StateClass::Texture) {
            const EffectHandle h = GetParameterByName(kNoHandle, s.value.parameter);
            device_.SetTexture(stage, h ? values_[h - 1].texture : nullptr);
        } else {
            device_.SetSamplerState(stage, D3DSAMPLERSTATETYPE(s.state), dwordOf(s));
        }
    }
}

void Effect::apply(const StateAssignment& a) {
    // Sends one assignment to the device. Values come from dwordOf or numbersOf, so an assignment
    // that names a parameter uses that parameter's value at the moment it is applied.
    switch (a.cls) {
        case StateClass::RenderState:
            device_.SetRenderState(D3DRENDERSTATETYPE(a.state), dwordOf(a));
            break;
        case StateClass::TextureStage:
            device_.SetTextureStageState(a.index, D3DTEXTURESTAGESTATETYPE(a.state), dwordOf(a));
            break;
        case StateClass::Sampler:
            device_.SetSamplerState(a.index, D3DSAMPLERSTATETYPE(a.state), dwordOf(a));
            break;
        case StateClass::Texture: {
            const EffectHandle h = GetParameterByName(kNoHandle, a.value.parameter);
            // A null value or an unknown name unbinds the stage.
            device_.SetTexture(a.index, h && !a.value.null ? values_[h - 1].texture : nullptr);
            break;
        }
        case StateClass::SamplerObject: {
            const EffectParameter* p = parameter(GetParameterByName(kNoHandle, a.value.parameter));
            if (p) applySampler(*p, a.index);
            break;
        }
        case StateClass::VertexShader: {
            const int s = shaderFor(a);
            // An unusable or missing shader sets none and clears the pass's index, so no
            // parameters are uploaded for that stage.
            passVertex_ = s >= 0 && shaders_[size_t(s)].usable ? s : -1;
            device_.SetVertexShader(passVertex_ >= 0 ? shaders_[size_t(passVertex_)].vertex : nullptr);
            break;
        }
        case StateClass::PixelShader: {
            const int s = shaderFor(a);
            passPixel_ = s >= 0 && shaders_[size_t(s)].usable ? s : -1;
            device_.SetPixelShader(passPixel_ >= 0 ? shaders_[size_t(passPixel_)].pixel : nullptr);
            break;
        }
        case StateClass::Transform: {
            const std::vector<float> n = numbersOf(a.value);
            // A matrix needs 16 numbers; with fewer the transform is left as it is.
            if (n.size() < 16) break;
            D3DMATRIX m;
            std::memcpy(&m.m[0][0], n.data(), sizeof m.m);
            device_.SetTransform(D3DTRANSFORMSTATETYPE(a.state), &m);
            break;
        }
        case StateClass::LightEnable:
            device_.LightEnable(a.index, int32_t(dwordOf(a)));
            break;
        case StateClass::Light: {
            D3DLIGHT9 light{};
            // Starts from the device's current light so one assignment changes one member; a light
            // the device cannot return starts zeroed and directional.
            if (FAILED(device_.GetLight(a.index, &light))) light.Type = D3DLIGHT_DIRECTIONAL;
            const std::vector<float> n = numbersOf(a.value);
            auto color = [&](D3DCOLORVALUE& c) {
                // Missing colour components are 0, and a missing alpha is 1.
                float f[4] = {0, 0, 0, 1};
                for (size_t i = 0; i < std::min<size_t>(4, n.size()); ++i) f[i] = n[i];
                c = {f[0], f[1], f[2], f[3]};
            };
            auto vector = [&](D3DVECTOR& v) {
                float f[3] = {};
                for (size_t i = 0; i < std::min<size_t>(3, n.size()); ++i) f[i] = n[i];
                v = {f[0], f[1], f[2]};
            };
            const float first = n.empty() ? 0.0f : n[0];
            switch (a.state) {
                case kLightType:
                    light.Type = D3DLIGHTTYPE(dwordOf(a));
                    break;
                case kLightDiffuse:
                    color(light.Diffuse);
                    break;
                case kLightSpecular:
                    color(light.Specular);
                    break;
                case kLightAmbient:
                    color(light.Ambient);
                    break;
                case kLightPosition:
                    vector(light.Position);
                    break;
                case kLightDirection:
                    vector(light.Direction);
                    break;
                case kLightRange:
                    light.Range = first;
                    break;
                case kLightFalloff:
                    light.Falloff = first;
                    break;
                case kLightAttenuation0:
                    light.Attenuation0 = first;
                    break;
                case kLightAttenuation1:
                    light.Attenuation1 = first;
                    break;
                case kLightAttenuation2:
                    light.Attenuation2 = first;
                    break;
                case kLightTheta:
                    light.Theta = first;
                    break;
                case kLightPhi:
                    light.Phi = first;
                    break;
                default:
                    break;
            }
            device_.SetLight(a.index, &light);
            break;
        }
        case StateClass::Material: {
            D3DMATERIAL9 m{};
            // The same for materials: the current material with one member replaced; Power takes
            // the first number.
            device_.GetMaterial(&m);
            const std::vector<float> n = numbersOf(a.value);
            float f[4] = {0, 0, 0, 1};
            for (size_t i = 0; i < std::min<size_t>(4, n.size()); ++i) f[i] = n[i];
            const D3DCOLORVALUE c{f[0], f[1], f[2], f[3]};
            switch (a.state) {
                case kMaterialDiffuse:
                    m.Diffuse = c;
                    break;
                case kMaterialAmbient:
                    m.Ambient = c;
                    break;
                case kMaterialSpecular:
                    m.Specular = c;
                    break;
                case kMaterialEmissive:
                    m.Emissive = c;
                    break;
                case kMaterialPower:
                    m.Power = f[0];
                    break;
                default:
                    break;
            }
            device_.SetMaterial(&m);
            break;
        }
    }
}

// ---- [saving] ----

void Effect::save(const EffectTechnique& t, DWORD flags) {
    // Captures, before the first pass, the device value of every state any pass of `t` will set,
    // so restore can put it back. Render states and textures are captured once per key; the other
    // lists may hold a key twice, but all captures happen here before any pass runs, so both
    // entries hold the same value. The DONOTSAVESAMPLERSTATE and DONOTSAVESHADERSTATE flags drop
    // those parts.
    saved_ = std::make_unique<SavedState>();
    SavedState& s = *saved_;
    // Whether a list already holds an entry whose first element is `key`.
    auto has = [](const auto& list, auto key) {
        return std::any_of(list.begin(), list.end(), [&](const auto& e) { return std::get<0>(e) == key; });
    };
    // Captures the texture and sampler states a sampler block sets at `stage`; the texture is
    // captured only once per stage.
    auto saveSampler = [&](const EffectParameter& p, DWORD stage) {
        for (const StateAssignment& a : p.samplerStates) {
            if (a.cls == StateClass::Texture) {
                if (has(s.textures, stage)) continue;
                gfx::BaseTexture* texture = nullptr;
                device_.GetTexture(stage, &texture);
                s.textures.emplace_back(stage, texture);
            } else if (!(flags & D3DXFX_DONOTSAVESAMPLERSTATE)) {
                DWORD value = 0;
                device_.GetSamplerState(stage, D3DSAMPLERSTATETYPE(a.state), &value);
                s.samplerStates.emplace_back(stage, a.state, value);
            }
        }
    };
    for (const EffectPass& pass : t.passes) {
        for (const StateAssignment& a : pass.states) {
            DWORD value = 0;
            switch (a.cls) {
                case StateClass::RenderState:
                    if (has(s.renderStates, a.state)) break;
                    device_.GetRenderState(D3DRENDERSTATETYPE(a.state), &value);
                    s.renderStates.emplace_back(a.state, value);
                    break;
                case StateClass::TextureStage:
                    device_.GetTextureStageState(a.index, D3DTEXTURESTAGESTATETYPE(a.state), &value);
                    s.stageStates.emplace_back(a.index, a.state, value);
                    break;
                case StateClass::Sampler:
                    if (flags & D3DXFX_DONOTSAVESAMPLERSTATE) break;
                    device_.GetSamplerState(a.index, D3DSAMPLERSTATETYPE(a.state), &value);
                    s.samplerStates.emplace_back(a.index, a.state, value);
                    break;
                case StateClass::Texture:
                    if (!has(s.textures, a.index)) {
                        gfx::BaseTexture* texture = nullptr;
                        device_.GetTexture(a.index, &texture);
                        s.textures.emplace_back(a.index, texture);
                    }
                    break;
                case StateClass::SamplerObject:
                    if (const EffectParameter* p =
                            parameter(GetParameterByName(kNoHandle, a.value.parameter)))
                        saveSampler(*p, a.index);
                    break;
                case StateClass::VertexShader:
                case StateClass::PixelShader: {
                    // Both shaders are captured at the technique's first shader assignment, and
                    // only then.
                    if (s.shaders || (flags & D3DXFX_DONOTSAVESHADERSTATE)) break;
                    s.shaders = true;
                    device_.GetVertexShader(&s.vertex);
                    device_.GetPixelShader(&s.pixel);
                    // Samplers the shaders read are set by the passes too.
                    for (const StateAssignment& b : pass.states) {
                        const int index =
                            (b.cls == StateClass::VertexShader || b.cls == StateClass::PixelShader)
                                ? shaderFor(b)
                                : -1;
                        if (index < 0) continue;
                        for (uint32_t pi : shaders_[size_t(index)].parameters) {
                            const EffectParameter& p = d_.parameters[pi];
                            if (p.type == ParamType::Sampler && p.firstRegister >= 0) {
                                // Vertex samplers map onto the vertex texture stages, clamped so
                                // register 5 gives D3DVERTEXTEXTURESAMPLER0 + 3; pixel samplers
                                // use the register as the stage.
                                const DWORD stage = b.cls == StateClass::VertexShader
                                                        ? D3DVERTEXTEXTURESAMPLER0 +
                                                              std::min<DWORD>(DWORD(p.firstRegister), 3)
                                                        : DWORD(p.firstRegister);
                                saveSampler(p, stage);
                            }
                        }
                    }
                    break;
                }
                case StateClass::Transform: {
                    D3DMATRIX m{};
                    device_.GetTransform(D3DTRANSFORMSTATETYPE(a.state), &m);
                    s.transforms.emplace_back(a.state, m);
                    break;
                }
                case StateClass::Light: {
                    D3DLIGHT9 light{};
                    // A light the device cannot return is not captured, so restore leaves it as
                    // the passes set it.
                    if (SUCCEEDED(device_.GetLight(a.index, &light))) s.lights.emplace_back(a.index, light);
                    break;
                }
                case StateClass::LightEnable: {
                    int32_t on = 0;
                    device_.GetLightEnable(a.index, &on);
                    s.lightEnables.emplace_back(a.index, on);
                    break;
                }
                case StateClass::Material:
                    if (!s.material) device_.GetMaterial(&s.materialValue);
                    s.material = true;
                    break;
            }
        }
    }
}

void Effect::restore() {
    // saved_ is moved out first, so it is empty after End and a later Begin starts fresh; the
    // moved state is destroyed on return, releasing its references.
    std::unique_ptr<SavedState> saved = std::move(saved_);
    SavedState& s = *saved;
    // Restored in reverse, so a state saved twice ends at its first (oldest) value.
    for (auto it = s.renderStates.rbegin(); it != s.renderStates.rend(); ++it)
        device_.SetRenderState(D3DRENDERSTATETYPE(it->first), it->second);
    for (auto it = s.stageStates.rbegin(); it != s.stageStates.rend(); ++it)
        device_.SetTextureStageState(std::get<0>(*it), D3DTEXTURESTAGESTATETYPE(std::get<1>(*it)),
                                     std::get<2>(*it));
    for (auto it = s.samplerStates.rbegin(); it != s.samplerStates.rend(); ++it)
        device_.SetSamplerState(std::get<0>(*it), D3DSAMPLERSTATETYPE(std::get<1>(*it)), std::get<2>(*it));
    // Textures, transforms, lights and light enables are set back in capture order.
    for (auto& [stage, texture] : s.textures) device_.SetTexture(stage, texture);
    for (auto& [type, m] : s.transforms) device_.SetTransform(D3DTRANSFORMSTATETYPE(type), &m);
    for (auto& [index, light] : s.lights) device_.SetLight(index, &light);
    for (auto& [index, on] : s.lightEnables) device_.LightEnable(index, on);
    if (s.material) device_.SetMaterial(&s.materialValue);
    if (s.shaders) {
        device_.SetVertexShader(s.vertex);
        device_.SetPixelShader(s.pixel);
    }
    // The device holds its own references now; the saved ones go with `saved`.
}

// ---- [uploads] ----

void Effect::uploadParameters(bool all) {
    // Sends the values the pass's shaders read to the registers laid out for them, vertex shader
    // first. With all false, only values whose version is newer than committed_ go, and samplers
    // also go when a texture their block names changed. Example: with committed_ 5 and version_ 7,
    // a value stamped 6 is sent and one stamped 4 is not; afterwards committed_ is 7.
    for (int stageIndex = 0; stageIndex < 2; ++stageIndex) {
        const int shader = stageIndex == 0 ? passVertex_ : passPixel_;
        if (shader < 0) continue;
        const bool vertex = stageIndex == 0;
        for (uint32_t pi : shaders_[size_t(shader)].parameters) {
            const EffectParameter& p = d_.parameters[pi];
            const Value& v = values_[pi];
            // Parameters without a register are skipped.
            if (p.firstRegister < 0) continue;
            if (!all) {
                bool dirty = v.version > committed_;
                // A sampler changes with the texture its block names.
                for (const StateAssignment& s : p.samplerStates) {
                    const EffectHandle t = s.cls == StateClass::Texture
                                               ? GetParameterByName(kNoHandle, s.value.parameter)
                                               : kNoHandle;
                    dirty |= t && values_[t - 1].version > committed_;
                }
                if (!dirty) continue;
            }
            const uint32_t first = uint32_t(p.firstRegister), count = p.registerCount;
            if (p.type == ParamType::Sampler) {
                // A sampler is bound rather than uploaded, at the stage its register maps to.
                applySampler(p, vertex ? D3DVERTEXTEXTURESAMPLER0 + std::min<DWORD>(first, 3) : first);
            } else if (p.type == ParamType::Float) {
                vertex ? device_.SetVertexShaderConstantF(first, v.registers.data(), count)
                       : device_.SetPixelShaderConstantF(first, v.registers.data(), count);
            } else if (p.type == ParamType::Int) {
                // Int registers are held as floats and truncated to integers here.
                std::vector<int32_t> ints(v.registers.size());
                for (size_t i = 0; i < ints.size(); ++i) ints[i] = int32_t(v.registers[i]);
                vertex ? device_.SetVertexShaderConstantI(first, ints.data(), count)
                       : device_.SetPixelShaderConstantI(first, ints.data(), count);
            } else if (p.type == ParamType::Bool) {
                std::vector<int32_t> bools(count);
                // A bool uses the first float of each of its registers: any nonzero value is true.
                for (uint32_t i = 0; i < count; ++i) bools[i] = v.registers[size_t(i) * 4] != 0.0f;
                vertex ? device_.SetVertexShaderConstantB(first, bools.data(), count)
                       : device_.SetPixelShaderConstantB(first, bools.data(), count);
            }
        }
    }
    // Textures named by Texture[n] or sampler blocks of the pass change with their parameters too.
    if (!all && activePass_ >= 0) {
        for (const StateAssignment& a : d_.techniques[technique_ - 1].passes[size_t(activePass_)].states) {
            if (a.cls != StateClass::Texture && a.cls != StateClass::SamplerObject) continue;
            const EffectHandle h = GetParameterByName(kNoHandle, a.value.parameter);
            if (!h) continue;
            bool changedHere = values_[h - 1].version > committed_;
            if (a.cls == StateClass::SamplerObject)
                for (const StateAssignment& s : d_.parameters[h - 1].samplerStates) {
                    const EffectHandle t = GetParameterByName(kNoHandle, s.value.parameter);
                    changedHere |= t && values_[t - 1].version > committed_;
                }
            if (changedHere) apply(a);
        }
    }
    // Every value changed so far now counts as sent, including values no shader of this pass
    // reads.
    committed_ = version_;
}

void Effect::changed(uint32_t index) {
    // Stamps the value with a new, ever-growing version, so the next CommitChanges sees it as
    // changed.
    values_[index].version = ++version_;
}

}  // namespace dx
