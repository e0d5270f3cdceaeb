#include "platform/gfx/ffp_key.h"

#include <algorithm>

#include "platform/gfx/state.h"

namespace gfx {

size_t FfpKeyHash::operator()(const FfpKey& key) const {
    // FNV-1a over the key's bytes: keys are small and compared as bytes anyway.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&key);
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof key; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return size_t(hash);
}

FvfLayout fvfLayout(DWORD fvf) {
    FvfLayout layout;
    uint32_t offset = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZRHW:
        case D3DFVF_XYZW:
            layout.positionComponents = 4;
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
            layout.blendWeights = ((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1;
            break;
        default:
            layout.positionComponents = 0;
    }
    offset += layout.positionComponents * 4 + layout.blendWeights * 4;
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
    layout.texCoordCount = std::min<uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (uint32_t set = 0; set < layout.texCoordCount; ++set) {
        static const uint32_t kSizes[4] = {2, 3, 4, 1};  // indexed by D3DFVF_TEXTUREFORMATn
        layout.texCoordSizes[set] = kSizes[(fvf >> (set * 2 + 16)) & 3];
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
    key.hasTexture = (boundTextures >> stage) & 1;
    return key;
}

}  // namespace

FfpKey makeFfpKey(const DeviceState& state, DWORD fvf, uint32_t boundTextures) {
    FfpKey key;
    const FvfLayout layout = fvfLayout(fvf);
    key.position = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW ? PositionKind::PreTransformed
                                                                 : PositionKind::Transformed;
    key.blendWeights = uint8_t(layout.blendWeights);
    key.hasNormal = layout.normalOffset >= 0;
    key.hasDiffuse = layout.diffuseOffset >= 0;
    key.hasSpecular = layout.specularOffset >= 0;
    key.hasPointSize = layout.pointSizeOffset >= 0;
    key.texCoordCount = uint8_t(layout.texCoordCount);
    for (uint32_t set = 0; set < layout.texCoordCount; ++set) key.texCoordSizes[set] = uint8_t(layout.texCoordSizes[set]);

    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
        if (state.stageStates[stage][D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        key.stages[stage] = stageKey(state, stage, boundTextures);
        key.stageCount = uint8_t(stage + 1);
    }
    const auto& rs = state.renderStates;
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS) key.alphaFunc = uint8_t(rs[D3DRS_ALPHAFUNC]);
    key.specularAdd = rs[D3DRS_SPECULARENABLE] && key.hasSpecular;
    return key;
}

}  // namespace gfx
