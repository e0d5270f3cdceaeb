/*
 * Builds the FfpKey that selects a generated fixed-function program, and decodes an FVF code into
 * a vertex byte layout. fvfLayout walks the FVF bits in the order the elements sit in a vertex,
 * giving offsets, counts and declaration types. makeFfpKey copies that layout's presence flags
 * into a key, then adds stages, lighting, fog and blending from DeviceState through helpers that
 * each fill their part of the same key. The helpers read fields makeFfpKey has already set, so
 * their call order matters.
 */
#include "platform/gfx/ffp_key.h"

#include <algorithm>

#include "platform/gfx/ffp_uniforms.h"
#include "platform/gfx/state.h"

namespace gfx {

// Hashing raw bytes works only because the header's static_assert rules out padding and every
// field has a default initializer, so equal keys have equal bytes.
size_t FfpKeyHash::operator()(const FfpKey& key) const {
    // FNV-1a over the key's bytes: keys are small and compared as bytes anyway.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return size_t(hash);
}

// Offsets accumulate in FVF element order: position, betas, normal, point size, diffuse, specular,
// then texture sets. Each float is 4 bytes and each colour one DWORD, so D3DFVF_XYZ |
// D3DFVF_NORMAL | D3DFVF_TEX1 gives a stride of 12 + 12 + 8 = 32.
FvfLayout fvfLayout(DWORD fvf) {
    FvfLayout layout;
    uint32_t betas = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZRHW:
        case D3DFVF_XYZW:
            layout.positionComponents = 4;
            layout.positionType = 3;  // FLOAT4
            layout.preTransformed = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
            break;
        case D3DFVF_XYZ:
            layout.positionComponents = 3;
            break;
        case D3DFVF_XYZB1:
        case D3DFVF_XYZB2:
        case D3DFVF_XYZB3:
        case D3DFVF_XYZB4:
        case D3DFVF_XYZB5:
            layout.positionComponents = 3;
            // The XYZB codes are two apart, so XYZB1..XYZB5 give 1..5 betas.
            betas = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1;
            if (fvf & D3DFVF_LASTBETA_UBYTE4) layout.lastBetaIndices = 1;
            if (fvf & D3DFVF_LASTBETA_D3DCOLOR) layout.lastBetaIndices = 2;
            break;
        default:
            // No position bits, or an unknown code, leaves zero position bytes, so the remaining
            // elements start at offset 0.
            layout.positionComponents = 0;
    }
    uint32_t offset = layout.positionComponents * 4;
    // The betas follow the position: weights, the last one possibly holding the matrix indices.
    layout.blendWeights = std::min<uint32_t>(betas - (layout.lastBetaIndices && betas ? 1 : 0), 4);
    layout.blendWeightsOffset = offset;
    if (layout.blendWeights) layout.blendWeightsType = uint8_t(layout.blendWeights - 1);  // FLOAT1..4
    if (layout.lastBetaIndices && betas) layout.blendIndicesOffset = offset + (betas - 1) * 4;
    offset += betas * 4;
    if (fvf & D3DFVF_NORMAL) {
        layout.normalOffset = int32_t(offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSizeOffset = int32_t(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = int32_t(offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specularOffset = int32_t(offset);
        offset += 4;
    }
    // The count sits in bits 8..11 of the FVF; values above 8 are capped so the fixed arrays of 8
    // are never overrun.
    layout.texCoordCount = std::min<uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (uint32_t set = 0; set < layout.texCoordCount; ++set) {
        static const uint32_t kSizes[4] = {2, 3, 4, 1};  // indexed by D3DFVF_TEXTUREFORMATn
        // Each set's format is a 2-bit field from bit 16 upward, so set 1 reads bits 18..19; a
        // zero field is the two-float default.
        layout.texCoordSizes[set] = kSizes[(fvf >> (set * 2 + 16)) & 3];
        layout.texCoordTypes[set] = uint8_t(layout.texCoordSizes[set] - 1);  // FLOAT1..4
        layout.texCoordOffsets[set] = offset;
        offset += layout.texCoordSizes[set] * 4;
    }
    layout.stride = offset;
    return layout;
}

namespace {

uint8_t argKey(DWORD arg) { return uint8_t(arg & 0x3f); }

StageKey stageKey(const DeviceState& state, uint32_t stage, uint32_t boundTextures) {
    const auto& ts = state.stageStates[stage];
    StageKey key;
    key.colorOp = uint8_t(ts[D3DTSS_COLOROP]);
    key.colorArg0 = argKey(ts[D3DTSS_COLORARG0]);
    key.colorArg1 = argKey(ts[D3DTSS_COLORARG1]);
    key.colorArg2 = argKey(ts[D3DTSS_COLORARG2]);
    key.alphaOp = uint8_t(ts[D3DTSS_ALPHAOP]);
    key.alphaArg0 = argKey(ts[D3DTSS_ALPHAARG0]);
    key.alphaArg1 = argKey(ts[D3DTSS_ALPHAARG1]);
    key.alphaArg2 = argKey(ts[D3DTSS_ALPHAARG2]);
    key.resultArg = argKey(ts[D3DTSS_RESULTARG]);
    key.texCoordIndex = uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
    // boundTextures packs two bits per stage, so stage 3 reads bits 6..7.
    key.hasTexture = uint8_t((boundTextures >> (2 * stage)) & 3);
    switch (ts[D3DTSS_TEXCOORDINDEX] & 0xffff0000u) {
        case D3DTSS_TCI_CAMERASPACENORMAL: key.texGen = kTexGenNormal; break;
        case D3DTSS_TCI_CAMERASPACEPOSITION: key.texGen = kTexGenPosition; break;
        case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR: key.texGen = kTexGenReflection; break;
        case D3DTSS_TCI_SPHEREMAP: key.texGen = kTexGenSphereMap; break;
        default: key.texGen = kTexGenNone;
    }
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The coordinate count is capped at 4, and the projected flag is kept only with a nonzero
    // count, so PROJECTED alone yields 0.
    key.textureTransform = uint8_t(std::min<DWORD>(flags & 0xff, 4));
    if (key.textureTransform && (flags & D3DTTFF_PROJECTED)) key.textureTransform |= kTextureTransformProjected;
    return key;
}

// With COLORVERTEX on, a material colour may come from a vertex colour the vertices actually carry;
// otherwise the material's own.
uint8_t materialSource(DWORD source, bool colorVertex, bool hasDiffuse, bool hasSpecular) {
    if (!colorVertex) return kMaterialFromMaterial;
    // D3DMCS_MATERIAL and any unknown source also fall through to the material.
    if (source == D3DMCS_COLOR1 && hasDiffuse) return kMaterialFromDiffuse;
    if (source == D3DMCS_COLOR2 && hasSpecular) return kMaterialFromSpecular;
    return kMaterialFromMaterial;
}

// Must run after makeFfpKey has set hasDiffuse and hasSpecular, which the material sources test.
void lightingKey(const DeviceState& state, FfpKey& key) {
    const auto& rs = state.renderStates;
    key.lighting = 1;
    DWORD slots[8];
    const uint32_t count = activeLightSlots(state, slots);
    for (uint32_t i = 0; i < count; ++i) key.lightTypes[i] = uint8_t(state.lights.at(slots[i]).Type);
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
    key.diffuseSource = materialSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
    key.ambientSource = materialSource(rs[D3DRS_AMBIENTMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
    key.specularSource = materialSource(rs[D3DRS_SPECULARMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
    key.emissiveSource = materialSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
    key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
    key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
    key.specularLighting = rs[D3DRS_SPECULARENABLE] != 0;
}

// Table fog wins over vertex fog; with neither (or vertex fog on pre-transformed vertices) the
// application's own fog factor in the specular alpha is used.
void fogKey(const DeviceState& state, FfpKey& key) {
    const auto& rs = state.renderStates;
    if (!rs[D3DRS_FOGENABLE]) return;
    const DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
    // Only the EXP, EXP2 and LINEAR formulas count; NONE in the table mode falls through to vertex
    // fog.
    if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR) {
        key.fogKind = kFogTable;
        key.fogMode = uint8_t(table);
    } else if (vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR && key.position == PositionKind::Transformed) {
        key.fogKind = kFogVertex;
        key.fogMode = uint8_t(vertex);
        key.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
    } else {
        key.fogKind = kFogSpecularAlpha;
    }
}

// VERTEXBLEND names how many weights the vertices give (the matrix count is one more); the vertices must
// carry them, less the last beta when it holds indices.
void blendKey(const DeviceState& state, const FvfLayout& layout, FfpKey& key) {
    const DWORD blend = state.renderStates[D3DRS_VERTEXBLEND];
    const uint32_t weightsInVertex = layout.blendWeights;
    uint32_t weights = 0;
    // Example: VERTEXBLEND 2WEIGHTS on XYZB3 vertices gives 2 weights and 3 matrices; on XYZB1
    // vertices the min cuts it to 1 weight and 2 matrices.
    if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) weights = std::min<uint32_t>(blend, weightsInVertex);
    const bool indexed = state.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] && layout.lastBetaIndices;
    // The one exception to no blending is indexed 0WEIGHTS: a single matrix chosen per vertex by
    // its index, so blendMatrices is 1 but indexedBlend is set.
    if (weights == 0 && !(indexed && blend == D3DVBF_0WEIGHTS)) return;
    key.blendMatrices = uint8_t(weights + 1);
    key.indexedBlend = indexed ? uint8_t(layout.lastBetaIndices) : 0;
}

}  // namespace

// Fields are filled in dependency order: layout flags first, then stages and alpha test. Lighting
// reads the colour flags, specular add reads lighting, and fog reads the position kind; blending
// and clip planes come last.
FfpKey makeFfpKey(const DeviceState& state, const FvfLayout& layout, uint32_t boundTextures) {
    FfpKey key;
    key.position = layout.preTransformed ? PositionKind::PreTransformed : PositionKind::Transformed;
    key.blendWeights = uint8_t(layout.blendWeights);
    key.hasNormal = layout.normalOffset >= 0;
    key.hasDiffuse = layout.diffuseOffset >= 0;
    key.hasSpecular = layout.specularOffset >= 0;
    key.hasPointSize = layout.pointSizeOffset >= 0;
    key.texCoordCount = uint8_t(layout.texCoordCount);
    for (uint32_t set = 0; set < layout.texCoordCount; ++set) key.texCoordSizes[set] = uint8_t(layout.texCoordSizes[set]);

    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        // Stages stop at the first disabled colour op; later stages stay default-initialized, so
        // they leave the key's bytes unchanged.
        if (state.stageStates[stage][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        key.stages[stage] = stageKey(state, stage, boundTextures);
        key.stageCount = uint8_t(stage + 1);
    }
    const auto& rs = state.renderStates;
    // ALWAYS needs no test, so it is stored as 0 like a disabled test and produces the same
    // program.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS) key.alphaFunc = uint8_t(rs[D3DRS_ALPHAFUNC]);
    const bool transformed = key.position == PositionKind::Transformed;
    if (transformed && rs[D3DRS_LIGHTING]) lightingKey(state, key);
    // Lighting makes a specular colour of its own; otherwise only the vertices' can be added.
    key.specularAdd = rs[D3DRS_SPECULARENABLE] && (key.hasSpecular || key.lighting);
    fogKey(state, key);
    if (transformed) {
        blendKey(state, layout, key);
        key.clipPlanes = uint8_t(rs[D3DRS_CLIPPLANEENABLE] & 0x3f);
    } else {
        // Pre-transformed vertices have no camera space to generate coordinates from.
        for (uint32_t stage = 0; stage < key.stageCount; ++stage) key.stages[stage].texGen = kTexGenNone;
    }
    return key;
}

}  // namespace gfx
