#pragma once
// The fixed-function pipeline is emulated with generated GLSL programs. An FfpKey holds exactly what
// changes the generated source: the vertex layout, the texture stage operations and arguments, and the
// switches that add or remove code (alpha test, specular add, ...). Values that only change numbers
// (matrices, texture factor, alpha reference) are uniforms and stay out of the key, so a demo cycles
// through a handful of programs, not one per frame.
//
// Extending the pipeline (lights, fog, texture transforms, vertex blending) means filling the reserved
// fields from the device state in `makeFfpKey` and generating code for them in ffp_program.cpp.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>

#include "platform/gfx/d3d_types.h"

namespace gfx {

struct DeviceState;

enum class PositionKind : uint8_t { Transformed = 0, PreTransformed = 1 };

struct StageKey {
    uint8_t colorOp = 0, colorArg0 = 0, colorArg1 = 0, colorArg2 = 0;
    uint8_t alphaOp = 0, alphaArg0 = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t resultArg = 0;
    uint8_t texCoordIndex = 0;  // the texture coordinate set the stage samples with
    uint8_t hasTexture = 0;     // 0: the stage's TEXTURE argument reads opaque white
    uint8_t textureTransform = 0;  // reserved: D3DTSS_TEXTURETRANSFORMFLAGS
};

struct FfpKey {
    // Vertex layout.
    PositionKind position = PositionKind::Transformed;
    uint8_t blendWeights = 0;  // reserved: XYZB1..XYZB5
    uint8_t hasNormal = 0, hasDiffuse = 0, hasSpecular = 0, hasPointSize = 0;
    uint8_t texCoordCount = 0;
    uint8_t texCoordSizes[8] = {};  // components of each coordinate set (1..4)
    // Pixel stages, up to and excluding the first disabled one.
    uint8_t stageCount = 0;
    StageKey stages[kTextureStageCount] = {};
    // Per-pixel switches.
    uint8_t alphaFunc = 0;  // D3DCMP_ function when the alpha test is on, else 0
    uint8_t specularAdd = 0;
    // Reserved for the rest of the pipeline: lighting, fog, vertex blending.
    uint8_t lighting = 0, fogMode = 0, fogTable = 0, lightTypes[8] = {};

    bool operator==(const FfpKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// Keys are hashed and compared as bytes, so they must have no padding.
static_assert(std::has_unique_object_representations_v<FfpKey>, "FfpKey must have no padding");

struct FfpKeyHash {
    size_t operator()(const FfpKey& key) const;
};

// The key for drawing vertices of format `fvf` with the device's current state. `boundTextures` has a
// bit set for each stage with a texture.
FfpKey makeFfpKey(const DeviceState& state, DWORD fvf, uint32_t boundTextures);

// The byte layout of one vertex of an FVF format.
struct FvfLayout {
    uint32_t stride = 0;
    uint32_t positionOffset = 0, positionComponents = 0;
    int32_t normalOffset = -1, pointSizeOffset = -1, diffuseOffset = -1, specularOffset = -1;
    uint32_t texCoordCount = 0;
    uint32_t texCoordOffsets[8] = {};
    uint32_t texCoordSizes[8] = {};
    uint32_t blendWeights = 0;
};
FvfLayout fvfLayout(DWORD fvf);

}  // namespace gfx
