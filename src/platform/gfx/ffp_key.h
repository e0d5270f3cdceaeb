#pragma once
// The fixed-function pipeline is emulated with generated GLSL programs. An FfpKey holds exactly what
// changes the generated source: the vertex layout, the texture stage operations and arguments, and the
// switches that add or remove code (alpha test, specular add, ...). Values that only change numbers
// (matrices, texture factor, alpha reference) are uniforms and stay out of the key, so a demo cycles
// through a handful of programs, not one per frame.
//
// The vertex half of the program (transforms, blending, lighting, texture coordinates, vertex fog) is
// generated in ffp_vertex.cpp, the pixel half (stages, fog, alpha test) in ffp_program.cpp.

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
    uint8_t hasTexture = 0;     // 0: the stage's TEXTURE argument reads opaque white; else a TextureKind
    uint8_t textureTransform = 0;  // components through the texture matrix (0: none), | kTextureTransformProjected
    uint8_t texGen = 0;            // kTexGen*: where the coordinates come from
};

// Texture coordinate sources (the generation modes of D3DTSS_TEXCOORDINDEX).
constexpr uint8_t kTexGenNone = 0, kTexGenNormal = 1, kTexGenPosition = 2, kTexGenReflection = 3,
                  kTexGenSphereMap = 4;
constexpr uint8_t kTextureTransformCountMask = 0x7, kTextureTransformProjected = 0x80;
// Where a material colour comes from once the vertex's colours are known.
constexpr uint8_t kMaterialFromMaterial = 0, kMaterialFromDiffuse = 1, kMaterialFromSpecular = 2;
// Which fog runs: none, computed per vertex, per pixel from the depth, or given in the specular alpha.
constexpr uint8_t kFogNone = 0, kFogVertex = 1, kFogTable = 2, kFogSpecularAlpha = 3;
// The world matrices indexed vertex blending can address.
constexpr uint32_t kFfpPaletteSize = 256;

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
    // Lighting: the type of each active light (0: none), where each material colour comes from, and the
    // switches of the lighting equation.
    uint8_t lighting = 0, lightTypes[8] = {};
    uint8_t diffuseSource = 0, ambientSource = 0, specularSource = 0, emissiveSource = 0;
    uint8_t localViewer = 0, normalizeNormals = 0, specularLighting = 0;
    // Fog: kFog* and the D3DFOG_ formula of vertex or table fog.
    uint8_t fogKind = 0, fogMode = 0, rangeFog = 0;
    // Vertex blending: world matrices blended (1: none), and where their indices come from (0: not
    // indexed, 1: the last beta as four bytes, 2: the last beta as a D3DCOLOR).
    uint8_t blendMatrices = 1, indexedBlend = 0;
    uint8_t clipPlanes = 0;  // bit per enabled user clip plane

    bool operator==(const FfpKey& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

// Keys are hashed and compared as bytes, so they must have no padding.
static_assert(std::has_unique_object_representations_v<FfpKey>, "FfpKey must have no padding");

struct FfpKeyHash {
    size_t operator()(const FfpKey& key) const;
};

struct FvfLayout;
// The key for drawing vertices of `layout` (an FVF's or a vertex declaration's) with the device's current
// state. `boundTextures` has two bits per stage: the TextureKind of its texture, 0 for none.
FfpKey makeFfpKey(const DeviceState& state, const FvfLayout& layout, uint32_t boundTextures);

// The byte layout of one vertex of an FVF format.
struct FvfLayout {
    uint32_t stride = 0;
    bool preTransformed = false;  // XYZRHW / POSITIONT: already in pixels
    uint32_t positionOffset = 0, positionComponents = 0;
    int32_t normalOffset = -1, pointSizeOffset = -1, diffuseOffset = -1, specularOffset = -1;
    uint32_t texCoordCount = 0;
    uint32_t texCoordOffsets[8] = {};
    uint32_t texCoordSizes[8] = {};
    uint32_t blendWeights = 0;  // weights per vertex, without the indices
    uint32_t blendWeightsOffset = 0;
    // Where the blend matrix indices come from: 1 four bytes, 2 a D3DCOLOR (b, g, r, a), 0 none.
    uint32_t lastBetaIndices = 0;
    uint32_t blendIndicesOffset = 0;
    // The Direct3D declaration type (D3DDECLTYPE_*) of each part; FVF layouts hold floats and D3DCOLORs.
    uint8_t positionType = 2, blendWeightsType = 0, normalType = 2, pointSizeType = 0, diffuseType = 4,
            specularType = 4, texCoordTypes[8] = {};
};
FvfLayout fvfLayout(DWORD fvf);

}  // namespace gfx
