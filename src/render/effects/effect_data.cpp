/*
 * Keeps a compiled effect's transform parameters in step with the device. bindViewMatrices reads
 * the device's view and projection, looks up and caches the world-dependent parameter handles by
 * name and by semantic, and sets the view-only parameters. bindWorldMatrices then uses those
 * cached handles and the captured projection for each object. begin runs both bindings, with the
 * device's world, before the effect's Begin, and end unbinds the textures that noteTextureParam
 * recorded. takeOverFrom carries values that scripts set, and the current technique, from an older
 * compile of the same file into this one.
 */
#include "render/effects/effect_data.h"

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"

namespace render {
namespace {

// Without a device this returns the identity; otherwise it returns the device's transform, copied
// byte for byte into a dx::Matrix.
dx::Matrix deviceTransform(D3DTRANSFORMSTATETYPE type) {
    dx::Matrix m = dx::matrixIdentity();
    if (engine.device) {
        D3DMATRIX d{};
        engine.device->GetTransform(type, &d);
        std::memcpy(&m.m[0][0], &d.m[0][0], sizeof m.m);
    }
    return m;
}

// out starts as a copy of m before matrixInverse writes into it; no determinant is asked for
// (nullptr).
dx::Matrix inverse(const dx::Matrix& m) {
    dx::Matrix out = m;
    dx::matrixInverse(out, nullptr, m);
    return out;
}

// A parameter the effect lacks (kNoHandle) is skipped here, so callers can pass optional
// parameters without checking them first.
void setMatrix(dx::Effect& effect, dx::EffectHandle h, const dx::Matrix& m) {
    if (!h) return;
    D3DMATRIX d;
    std::memcpy(&d.m[0][0], &m.m[0][0], sizeof d.m);
    effect.SetMatrix(h, d);
}

}  // namespace

void EffectData::bindViewMatrices() {
    if (!effect) return;
    dx::Effect& e = *effect;
    view = deviceTransform(D3DTS_VIEW);
    projection = deviceTransform(D3DTS_PROJECTION);
    // The handles are cached for bindWorldMatrices and looked up again at every view binding; a
    // failed lookup leaves kNoHandle, which setMatrix ignores. The name worldInverseTranspose
    // takes precedence over the semantic, and WORLDVIEW is tried in upper case before mixed case.
    hWorldViewProjection = e.GetParameterByName(dx::kNoHandle, "WorldViewProjection");
    hWorld = e.GetParameterByName(dx::kNoHandle, "world");
    hWorldInverseTranspose = e.GetParameterByName(dx::kNoHandle, "worldInverseTranspose");
    if (!hWorldInverseTranspose)
        hWorldInverseTranspose = e.GetParameterBySemantic(dx::kNoHandle, "WORLDINVERSETRANSPOSE");
    hWorldView = e.GetParameterBySemantic(dx::kNoHandle, "WORLDVIEW");
    if (!hWorldView) hWorldView = e.GetParameterBySemantic(dx::kNoHandle, "WorldView");
    hWorldViewProjectionSemantic = e.GetParameterBySemantic(dx::kNoHandle, "WORLDVIEWPROJECTION");
    hWorldViewInverse = e.GetParameterBySemantic(dx::kNoHandle, "WorldViewInverse");
    hViewInverse = e.GetParameterBySemantic(dx::kNoHandle, "VIEWINVERSE");
    hWorldSemantic = e.GetParameterBySemantic(dx::kNoHandle, "WORLD");

    // The view-only products are set once per view binding and are not kept as handles.
    // ViewProjection multiplies view by projection, the same left-to-right order as world × view ×
    // projection below.
    const dx::Matrix viewInverse = inverse(view);
    setMatrix(e, e.GetParameterByName(dx::kNoHandle, "ViewInverse"), viewInverse);
    setMatrix(e, e.GetParameterBySemantic(dx::kNoHandle, "View"), view);
    setMatrix(e, e.GetParameterBySemantic(dx::kNoHandle, "ViewProjection"),
              dx::matrixMultiply(view, projection));
    setMatrix(e, e.GetParameterBySemantic(dx::kNoHandle, "ViewInverse"), viewInverse);
    setMatrix(e, e.GetParameterBySemantic(dx::kNoHandle, "PROJECTION"), projection);
}

void EffectData::bindWorldMatrices(const dx::Matrix& world) {
    if (!effect) return;
    dx::Effect& e = *effect;
    // The view is read again for each object, but the projection is not: a projection set on the
    // device after bindViewMatrices is not seen until the next view binding.
    view = deviceTransform(D3DTS_VIEW);
    const dx::Matrix worldView = dx::matrixMultiply(world, view);
    const dx::Matrix worldViewProjection = dx::matrixMultiply(worldView, projection);
    setMatrix(e, hWorldViewProjection, worldViewProjection);
    // The inverses are computed only when the effect has these parameters. The
    // world-inverse-transpose is the transpose of the inverse of world.
    if (hWorldViewInverse) setMatrix(e, hWorldViewInverse, inverse(worldView));
    if (hViewInverse) setMatrix(e, hViewInverse, inverse(view));
    setMatrix(e, hWorld, world);
    if (hWorldInverseTranspose) setMatrix(e, hWorldInverseTranspose, dx::matrixTranspose(inverse(world)));
    setMatrix(e, hWorldView, worldView);
    setMatrix(e, hWorldViewProjectionSemantic, worldViewProjection);
    setMatrix(e, hWorldSemantic, world);
}

// Each recorded name is set back to a null texture; the list is emptied even when there is no
// effect.
void EffectData::clearTextureParams() {
    if (effect)
        for (const std::string& name : textureParams)
            effect->SetTexture(effect->GetParameterByName(dx::kNoHandle, name), nullptr);
    textureParams.clear();
}

// Needs both effects to exist (takeOver checks this). Parameters are matched by name and skipped
// unless type, rows, columns and elements all agree; for example, float4 in the old file and
// float3 in the new one is not carried over.
void EffectData::takeOverFrom(const EffectData& old) {
    const dx::Effect& from = *old.effect;
    for (const std::string& name : old.scriptParams) {
        const dx::EffectHandle p = from.GetParameterByName(dx::kNoHandle, name);
        const dx::EffectHandle q = effect->GetParameterByName(dx::kNoHandle, name);
        const dx::EffectParameter* was = from.parameter(p);
        const dx::EffectParameter* is = effect->parameter(q);
        if (!was || !is || was->type != is->type || was->rows != is->rows || was->columns != is->columns ||
            was->elements != is->elements)
            continue;
        if (is->type == dx::ParamType::Texture) {
            effect->SetTexture(q, from.GetTexture(p));
        } else if (is->isNumeric()) {
            // An element count of 0 (not an array) counts as 1: a float4x4 gives 16 floats, and a
            // float4[3] gives 4 × 1 × 3 = 12.
            std::vector<float> values(size_t(is->rows) * is->columns * std::max<uint32_t>(1, is->elements));
            if (from.GetFloatArray(p, values.data(), uint32_t(values.size())) != D3D_OK) continue;
            effect->SetFloatArray(q, values.data(), uint32_t(values.size()));
        } else {
            continue;
        }
        // Only names that were carried over enter this version's scriptParams, so the next reload
        // carries them again.
        scriptParams.insert(name);
    }
    // Textures recorded for clean-up follow when the name still exists, so the next end() unbinds
    // the textures that were carried over.
    for (const std::string& name : old.textureParams)
        if (effect->GetParameterByName(dx::kNoHandle, name)) noteTextureParam(name);
    const dx::EffectHandle technique = from.GetCurrentTechnique();
    // The current technique handle is used as a 1-based index into the old description's
    // techniques, with a bound check; its name then finds the matching technique in the new
    // effect.
    if (technique && technique <= from.description().techniques.size()) {
        const dx::EffectHandle same =
            effect->GetTechniqueByName(from.description().techniques[technique - 1].name);
        if (same) effect->SetTechnique(same);
    }
}

void EffectData::noteTextureParam(const std::string& name) {
    // A linear search keeps the list free of duplicates; the constructor reserves 16 entries.
    if (std::find(textureParams.begin(), textureParams.end(), name) == textureParams.end())
        textureParams.push_back(name);
}

int EffectData::begin(uint32_t& passes, int flags) {
    if (!effect) return 0;
    bindViewMatrices();
    // The world is the device's world at begin time; objects that need another world call
    // bindWorldMatrices themselves.
    bindWorldMatrices(deviceTransform(D3DTS_WORLD));
    const int result = effect->Begin(&passes, DWORD(flags));
    // A nonzero result is a failure; passes is set to 0 so that a script looping over the passes
    // runs none.
    if (result != 0) passes = 0;
    return result;
}

int EffectData::end() {
    if (!effect) return 0;
    const int result = effect->End();
    // The textures are unbound whatever End returns; End's own result is still what the caller
    // gets.
    clearTextureParams();
    return result;
}

int EffectData::endNoCleanup() {
    return effect ? effect->End() : 0;
}
int EffectData::beginPass(uint32_t pass) {
    return effect ? effect->BeginPass(pass) : 0;
}
int EffectData::endPass() {
    return effect ? effect->EndPass() : 0;
}
int EffectData::commitChanges() {
    return effect ? effect->CommitChanges() : 0;
}

}  // namespace render
