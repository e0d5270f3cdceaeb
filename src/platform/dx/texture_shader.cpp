/*
 * Compiles one function of HLSL text as a texture shader and draws it over each mip level of a
 * texture as a full-target quad. The text is parsed as an effect, a tx_1_0 compile of the function
 * is appended to its shader list, registers are laid out, and that last shader is translated and
 * created as a pixel shader. Float parameters' initial values are loaded as pixel-shader constants
 * before drawing. SavedTargetState captures the device state that the pass overwrites and sets it
 * back when its scope ends.
 */
#include "platform/dx/texture_shader.h"

#include <algorithm>

#include "platform/dx/effect_parser.h"
#include "platform/dx/effect_value_layout.h"
#include "platform/dx/shader_translator.h"
#include "platform/gfx/device.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"

namespace dx {
namespace {

// The device state the fill changes, and puts back.
class SavedTargetState {
public:
    // The getters hand back references to the target, depth surface and shaders, and the
    // destructor releases them after setting each one back.
    explicit SavedTargetState(gfx::Device& device) : device_(device) {
        device.GetRenderTarget(0, &target_);
        device.GetDepthStencilSurface(&depth_);
        device.GetViewport(&viewport_);
        device.GetVertexShader(&vertex_);
        device.GetPixelShader(&pixel_);
        device.GetFVF(&fvf_);
        for (size_t i = 0; i < std::size(kStates); ++i) device.GetRenderState(kStates[i], &states_[i]);
    }
    ~SavedTargetState() {
        if (target_) device_.SetRenderTarget(0, target_);
        device_.SetDepthStencilSurface(depth_);
        device_.SetViewport(&viewport_);
        device_.SetVertexShader(vertex_);
        device_.SetPixelShader(pixel_);
        device_.SetFVF(fvf_);
        for (size_t i = 0; i < std::size(kStates); ++i) device_.SetRenderState(kStates[i], states_[i]);
        for (gfx::Resource* r : {static_cast<gfx::Resource*>(target_), static_cast<gfx::Resource*>(depth_),
                                 static_cast<gfx::Resource*>(vertex_), static_cast<gfx::Resource*>(pixel_)})
            if (r) r->Release();
    }

    // These states are captured, set to 0 for the fill, and then restored. states_ holds their
    // values in this same order.
    static constexpr D3DRENDERSTATETYPE kStates[] = {
        D3DRS_ZENABLE,          D3DRS_ZWRITEENABLE,    D3DRS_CULLMODE,  D3DRS_ALPHABLENDENABLE,
        D3DRS_ALPHATESTENABLE,  D3DRS_STENCILENABLE,   D3DRS_FOGENABLE, D3DRS_SCISSORTESTENABLE,
        D3DRS_COLORWRITEENABLE, D3DRS_CLIPPLANEENABLE, D3DRS_FILLMODE};

private:
    gfx::Device& device_;
    gfx::Surface* target_ = nullptr;
    gfx::Surface* depth_ = nullptr;
    D3DVIEWPORT9 viewport_{};
    gfx::VertexShader* vertex_ = nullptr;
    gfx::PixelShader* pixel_ = nullptr;
    DWORD fvf_ = 0;
    DWORD states_[std::size(kStates)] = {};
};

// The layout follows D3DFVF_XYZRHW | D3DFVF_TEX2: a pre-transformed position, then two pairs of
// texture coordinates.
struct TexelVertex {
    float x, y, z, rhw;
    float u, v;          // the texel position the function sees
    float sizeU, sizeV;  // the texel size
};

}  // namespace

bool fillTextureWithShader(gfx::Device& device, gfx::Texture& texture, const std::string& text,
                           const std::string& fileName, const std::string& function,
                           const IncludeReader& include, ShaderCache* cache,
                           std::vector<std::string>& errors) {
    ParseResult parsed = parseEffect(text, fileName, include);
    for (const std::string& e : parsed.errors) errors.push_back("FX: " + e);
    if (!parsed.errors.empty()) return false;
    EffectDescription& d = parsed.description;
    ShaderCompile compile;
    compile.stage = ShaderStage::Texture;
    compile.profile = "tx_1_0";
    compile.entry = function;
    compile.where = {fileName, 1};
    // The compile is pushed last, so its index for translateShader is shaders.size() - 1.
    d.shaders.push_back(compile);
    layoutRegisters(d);
    TranslatedShader translated;
    if (!translateShader(d, d.shaders.size() - 1, translated, errors, cache)) return false;
    gfx::PixelShader* shader = nullptr;
    std::string why;
    if (FAILED(device.CreatePixelShader(translated.code, &shader, &why))) {
        errors.push_back("FX: [" + fileName + "] " + function + ": " + why);
        return false;
    }
    bool ok = true;
    {
        // This scope closes before shader->Release, so the saved pixel shader is set back on the
        // device before the created one is released.
        SavedTargetState saved(device);
        // The shader's constants hold the parameters' initial values, as after SetDefaults.
        for (uint32_t index : translated.parameters) {
            const EffectParameter& p = d.parameters[index];
            // Parameters that are not float, or that have no register (firstRegister negative),
            // get no constants.
            if (p.type != ParamType::Float || p.firstRegister < 0) continue;
            std::vector<float> registers(size_t(valueRegisters(p)) * 4, 0.0f);
            std::vector<float> initial = p.initialValue;
            // A single initial value fills every component. For example, 0.5 for a float4 becomes
            // (0.5, 0.5, 0.5, 0.5).
            if (initial.size() == 1) initial.assign(p.componentCount(), initial[0]);
            writeLogical(p, registers, initial.data(),
                         uint32_t(std::min<size_t>(initial.size(), p.componentCount())), 0);
            device.SetPixelShaderConstantF(uint32_t(p.firstRegister), registers.data(), p.registerCount);
        }
        device.SetVertexShader(nullptr);
        device.SetPixelShader(shader);
        device.SetDepthStencilSurface(nullptr);
        // Every listed state is zeroed, which turns off depth, stencil, blending, alpha test, fog,
        // scissor and clip planes. The next three lines then set the states for which 0 is not
        // wanted.
        for (D3DRENDERSTATETYPE s : SavedTargetState::kStates) device.SetRenderState(s, 0);
        device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device.SetRenderState(D3DRS_COLORWRITEENABLE, 0xf);
        device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device.SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX2);
        // The loop stops at the first level that fails, because ok turns false.
        for (uint32_t level = 0; level < texture.GetLevelCount() && ok; ++level) {
            gfx::Surface* surface = nullptr;
            if (FAILED(texture.GetSurfaceLevel(level, &surface)) ||
                FAILED(device.SetRenderTarget(0, surface))) {
                errors.push_back("FX: [" + fileName +
                                 "] the texture cannot be drawn into (not a render target)");
                ok = false;
            } else {
                const D3DSURFACE_DESC& desc = surface->desc();
                const float w = float(desc.Width), h = float(desc.Height);
                // Corners half a pixel out, so each pixel centre gets its texel centre (i + 0.5) / size.
                const float su = 1.0f / w, sv = 1.0f / h;
                const TexelVertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0, su, sv},
                                             {w - 0.5f, -0.5f, 0, 1, 1, 0, su, sv},
                                             {-0.5f, h - 0.5f, 0, 1, 0, 1, su, sv},
                                             {w - 0.5f, h - 0.5f, 0, 1, 1, 1, su, sv}};
                // The four vertices, in Z order, form a two-triangle strip that covers the whole
                // target.
                if (FAILED(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexelVertex)))) {
                    errors.push_back("FX: [" + fileName + "] " + function + ": " + device.lastDrawError());
                    ok = false;
                }
            }
            // The surface is released even when SetRenderTarget or the draw failed, because
            // GetSurfaceLevel may still have returned one.
            if (surface) surface->Release();
        }
    }
    shader->Release();
    return ok;
}

}  // namespace dx
