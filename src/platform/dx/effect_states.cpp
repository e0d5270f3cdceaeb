/*
 * Looks up effect state names and their named values in two constant tables, comparing names
 * without regard to case. findState scans kStates in order for the name; failing that, it strips
 * one Direct3D prefix and searches again. namedStateValue takes a ValueNames table, the kind each
 * StateInfo carries, and scans kValues for entries of that table. It accepts each entry's Direct3D
 * prefix in front of its name, and TRUE or FALSE for any table. Both only read static constexpr
 * data, so no call order is needed and returned pointers stay valid for the program's lifetime.
 */
#include "platform/dx/effect_states.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace dx {
namespace {

using K = StateValueKind;
using V = ValueNames;
using C = StateClass;

// Direct3D 9's numbers (D3DRS_, D3DTSS_, D3DSAMP_, D3DTS_): scripts and files depend on them.
constexpr StateInfo kStates[] = {
    // render states
    {"ZEnable", C::RenderState, 7, K::Enum, V::ZBuffer},
    {"FillMode", C::RenderState, 8, K::Enum, V::Fill},
    {"ShadeMode", C::RenderState, 9, K::Enum, V::Shade},
    {"ZWriteEnable", C::RenderState, 14, K::Bool, V::None},
    {"AlphaTestEnable", C::RenderState, 15, K::Bool, V::None},
    {"LastPixel", C::RenderState, 16, K::Bool, V::None},
    {"SrcBlend", C::RenderState, 19, K::Enum, V::Blend},
    {"DestBlend", C::RenderState, 20, K::Enum, V::Blend},
    {"CullMode", C::RenderState, 22, K::Enum, V::Cull},
    {"ZFunc", C::RenderState, 23, K::Enum, V::Compare},
    {"AlphaRef", C::RenderState, 24, K::Dword, V::None},
    {"AlphaFunc", C::RenderState, 25, K::Enum, V::Compare},
    {"DitherEnable", C::RenderState, 26, K::Bool, V::None},
    {"AlphaBlendEnable", C::RenderState, 27, K::Bool, V::None},
    {"FogEnable", C::RenderState, 28, K::Bool, V::None},
    {"SpecularEnable", C::RenderState, 29, K::Bool, V::None},
    {"FogColor", C::RenderState, 34, K::Color, V::None},
    {"FogTableMode", C::RenderState, 35, K::Enum, V::Fog},
    {"FogStart", C::RenderState, 36, K::Float, V::None},
    {"FogEnd", C::RenderState, 37, K::Float, V::None},
    {"FogDensity", C::RenderState, 38, K::Float, V::None},
    {"RangeFogEnable", C::RenderState, 48, K::Bool, V::None},
    {"StencilEnable", C::RenderState, 52, K::Bool, V::None},
    {"StencilFail", C::RenderState, 53, K::Enum, V::StencilOp},
    {"StencilZFail", C::RenderState, 54, K::Enum, V::StencilOp},
    {"StencilPass", C::RenderState, 55, K::Enum, V::StencilOp},
    {"StencilFunc", C::RenderState, 56, K::Enum, V::Compare},
    {"StencilRef", C::RenderState, 57, K::Dword, V::None},
    {"StencilMask", C::RenderState, 58, K::Dword, V::None},
    {"StencilWriteMask", C::RenderState, 59, K::Dword, V::None},
    {"TextureFactor", C::RenderState, 60, K::Color, V::None},
    {"Wrap0", C::RenderState, 128, K::Enum, V::Wrap},
    {"Wrap1", C::RenderState, 129, K::Enum, V::Wrap},
    {"Wrap2", C::RenderState, 130, K::Enum, V::Wrap},
    {"Wrap3", C::RenderState, 131, K::Enum, V::Wrap},
    {"Wrap4", C::RenderState, 132, K::Enum, V::Wrap},
    {"Wrap5", C::RenderState, 133, K::Enum, V::Wrap},
    {"Wrap6", C::RenderState, 134, K::Enum, V::Wrap},
    {"Wrap7", C::RenderState, 135, K::Enum, V::Wrap},
    {"Clipping", C::RenderState, 136, K::Bool, V::None},
    {"Lighting", C::RenderState, 137, K::Bool, V::None},
    {"Ambient", C::RenderState, 139, K::Color, V::None},
    {"FogVertexMode", C::RenderState, 140, K::Enum, V::Fog},
    {"ColorVertex", C::RenderState, 141, K::Bool, V::None},
    {"LocalViewer", C::RenderState, 142, K::Bool, V::None},
    {"NormalizeNormals", C::RenderState, 143, K::Bool, V::None},
    {"DiffuseMaterialSource", C::RenderState, 145, K::Enum, V::MaterialSource},
    {"SpecularMaterialSource", C::RenderState, 146, K::Enum, V::MaterialSource},
    {"AmbientMaterialSource", C::RenderState, 147, K::Enum, V::MaterialSource},
    {"EmissiveMaterialSource", C::RenderState, 148, K::Enum, V::MaterialSource},
    {"VertexBlend", C::RenderState, 151, K::Enum, V::VertexBlend},
    {"ClipPlaneEnable", C::RenderState, 152, K::Dword, V::None},
    {"PointSize", C::RenderState, 154, K::Float, V::None},
    {"PointSize_Min", C::RenderState, 155, K::Float, V::None},
    {"PointSpriteEnable", C::RenderState, 156, K::Bool, V::None},
    {"PointScaleEnable", C::RenderState, 157, K::Bool, V::None},
    {"PointScale_A", C::RenderState, 158, K::Float, V::None},
    {"PointScale_B", C::RenderState, 159, K::Float, V::None},
    {"PointScale_C", C::RenderState, 160, K::Float, V::None},
    {"MultiSampleAntialias", C::RenderState, 161, K::Bool, V::None},
    {"MultiSampleMask", C::RenderState, 162, K::Dword, V::None},
    {"PointSize_Max", C::RenderState, 166, K::Float, V::None},
    {"IndexedVertexBlendEnable", C::RenderState, 167, K::Bool, V::None},
    {"ColorWriteEnable", C::RenderState, 168, K::Enum, V::ColorWrite},
    {"TweenFactor", C::RenderState, 170, K::Float, V::None},
    {"BlendOp", C::RenderState, 171, K::Enum, V::BlendOp},
    {"ScissorTestEnable", C::RenderState, 174, K::Bool, V::None},
    {"SlopeScaleDepthBias", C::RenderState, 175, K::Float, V::None},
    {"AntialiasedLineEnable", C::RenderState, 176, K::Bool, V::None},
    {"TwoSidedStencilMode", C::RenderState, 185, K::Bool, V::None},
    {"CCW_StencilFail", C::RenderState, 186, K::Enum, V::StencilOp},
    {"CCW_StencilZFail", C::RenderState, 187, K::Enum, V::StencilOp},
    {"CCW_StencilPass", C::RenderState, 188, K::Enum, V::StencilOp},
    {"CCW_StencilFunc", C::RenderState, 189, K::Enum, V::Compare},
    {"ColorWriteEnable1", C::RenderState, 190, K::Enum, V::ColorWrite},
    {"ColorWriteEnable2", C::RenderState, 191, K::Enum, V::ColorWrite},
    {"ColorWriteEnable3", C::RenderState, 192, K::Enum, V::ColorWrite},
    {"BlendFactor", C::RenderState, 193, K::Color, V::None},
    {"SRGBWriteEnable", C::RenderState, 194, K::Bool, V::None},
    {"DepthBias", C::RenderState, 195, K::Float, V::None},
    {"SeparateAlphaBlendEnable", C::RenderState, 206, K::Bool, V::None},
    {"SrcBlendAlpha", C::RenderState, 207, K::Enum, V::Blend},
    {"DestBlendAlpha", C::RenderState, 208, K::Enum, V::Blend},
    {"BlendOpAlpha", C::RenderState, 209, K::Enum, V::BlendOp},
    // texture stage states (indexed by stage)
    {"ColorOp", C::TextureStage, 1, K::Enum, V::TextureOp},
    {"ColorArg1", C::TextureStage, 2, K::Enum, V::TextureArg},
    {"ColorArg2", C::TextureStage, 3, K::Enum, V::TextureArg},
    {"AlphaOp", C::TextureStage, 4, K::Enum, V::TextureOp},
    {"AlphaArg1", C::TextureStage, 5, K::Enum, V::TextureArg},
    {"AlphaArg2", C::TextureStage, 6, K::Enum, V::TextureArg},
    {"BumpEnvMat00", C::TextureStage, 7, K::Float, V::None},
    {"BumpEnvMat01", C::TextureStage, 8, K::Float, V::None},
    {"BumpEnvMat10", C::TextureStage, 9, K::Float, V::None},
    {"BumpEnvMat11", C::TextureStage, 10, K::Float, V::None},
    {"TexCoordIndex", C::TextureStage, 11, K::Enum, V::TexCoordIndex},
    {"BumpEnvLScale", C::TextureStage, 22, K::Float, V::None},
    {"BumpEnvLOffset", C::TextureStage, 23, K::Float, V::None},
    {"TextureTransformFlags", C::TextureStage, 24, K::Enum, V::TextureTransform},
    {"ColorArg0", C::TextureStage, 26, K::Enum, V::TextureArg},
    {"AlphaArg0", C::TextureStage, 27, K::Enum, V::TextureArg},
    {"ResultArg", C::TextureStage, 28, K::Enum, V::TextureArg},
    {"Constant", C::TextureStage, 32, K::Color, V::None},
    // sampler states (indexed by sampler in a pass; plain inside sampler_state)
    {"AddressU", C::Sampler, 1, K::Enum, V::Address},
    {"AddressV", C::Sampler, 2, K::Enum, V::Address},
    {"AddressW", C::Sampler, 3, K::Enum, V::Address},
    {"BorderColor", C::Sampler, 4, K::Color, V::None},
    {"MagFilter", C::Sampler, 5, K::Enum, V::Filter},
    {"MinFilter", C::Sampler, 6, K::Enum, V::Filter},
    {"MipFilter", C::Sampler, 7, K::Enum, V::Filter},
    {"MipMapLodBias", C::Sampler, 8, K::Float, V::None},
    {"MaxMipLevel", C::Sampler, 9, K::Dword, V::None},
    {"MaxAnisotropy", C::Sampler, 10, K::Dword, V::None},
    {"SRGBTexture", C::Sampler, 11, K::Bool, V::None},
    // objects
    {"Texture", C::Texture, 0, K::Object, V::None},
    {"Sampler", C::SamplerObject, 0, K::Object, V::None},
    {"VertexShader", C::VertexShader, 0, K::Object, V::None},
    {"PixelShader", C::PixelShader, 0, K::Object, V::None},
    // transforms (D3DTS_ numbers; WorldTransform[n] is 256 + n, TextureTransform[n] 16 + n)
    {"WorldTransform", C::Transform, 256, K::Matrix, V::None},
    {"ViewTransform", C::Transform, 2, K::Matrix, V::None},
    {"ProjectionTransform", C::Transform, 3, K::Matrix, V::None},
    {"TextureTransform", C::Transform, 16, K::Matrix, V::None},
    // lights (indexed by light) and the material
    {"LightEnable", C::LightEnable, 0, K::Bool, V::None},
    {"LightType", C::Light, kLightType, K::Enum, V::LightType},
    {"LightDiffuse", C::Light, kLightDiffuse, K::Vector, V::None},
    {"LightSpecular", C::Light, kLightSpecular, K::Vector, V::None},
    {"LightAmbient", C::Light, kLightAmbient, K::Vector, V::None},
    {"LightPosition", C::Light, kLightPosition, K::Vector, V::None},
    {"LightDirection", C::Light, kLightDirection, K::Vector, V::None},
    {"LightRange", C::Light, kLightRange, K::Vector, V::None},
    {"LightFalloff", C::Light, kLightFalloff, K::Vector, V::None},
    {"LightAttenuation0", C::Light, kLightAttenuation0, K::Vector, V::None},
    {"LightAttenuation1", C::Light, kLightAttenuation1, K::Vector, V::None},
    {"LightAttenuation2", C::Light, kLightAttenuation2, K::Vector, V::None},
    {"LightTheta", C::Light, kLightTheta, K::Vector, V::None},
    {"LightPhi", C::Light, kLightPhi, K::Vector, V::None},
    {"MaterialDiffuse", C::Material, kMaterialDiffuse, K::Vector, V::None},
    {"MaterialAmbient", C::Material, kMaterialAmbient, K::Vector, V::None},
    {"MaterialSpecular", C::Material, kMaterialSpecular, K::Vector, V::None},
    {"MaterialEmissive", C::Material, kMaterialEmissive, K::Vector, V::None},
    {"MaterialPower", C::Material, kMaterialPower, K::Vector, V::None},
};

// One accepted name for a state value: the table it belongs to, its name with and without its
// Direct3D prefix, and the number stored when the name is given.
struct NamedValue {
    // Selects which states accept this name: namedStateValue only looks at entries whose table
    // equals the one it is asked about.
    ValueNames table;
    const char* prefix;  // the Direct3D enum prefix, accepted in front of the name
    // Compared without case, after an optional prefix. It may begin with a digit, as in 1Weights
    // or the wrap digits.
    const char* name;
    uint32_t value;
};

// Names repeat across tables, so the table field decides which one applies: Point is a fill mode,
// a filter and a light type. Within Wrap, U, V and W give the bits 1, 2 and 4, the digits 0 to 2
// give the same three, and 3 gives 8. The ColorWrite and Wrap values are all single bits.
constexpr NamedValue kValues[] = {
    {V::ZBuffer, "D3DZB_", "False", 0},
    {V::ZBuffer, "D3DZB_", "True", 1},
    {V::ZBuffer, "D3DZB_", "UseW", 2},
    {V::Fill, "D3DFILL_", "Point", 1},
    {V::Fill, "D3DFILL_", "Wireframe", 2},
    {V::Fill, "D3DFILL_", "Solid", 3},
    {V::Shade, "D3DSHADE_", "Flat", 1},
    {V::Shade, "D3DSHADE_", "Gouraud", 2},
    {V::Shade, "D3DSHADE_", "Phong", 3},
    {V::Blend, "D3DBLEND_", "Zero", 1},
    {V::Blend, "D3DBLEND_", "One", 2},
    {V::Blend, "D3DBLEND_", "SrcColor", 3},
    {V::Blend, "D3DBLEND_", "InvSrcColor", 4},
    {V::Blend, "D3DBLEND_", "SrcAlpha", 5},
    {V::Blend, "D3DBLEND_", "InvSrcAlpha", 6},
    {V::Blend, "D3DBLEND_", "DestAlpha", 7},
    {V::Blend, "D3DBLEND_", "InvDestAlpha", 8},
    {V::Blend, "D3DBLEND_", "DestColor", 9},
    {V::Blend, "D3DBLEND_", "InvDestColor", 10},
    {V::Blend, "D3DBLEND_", "SrcAlphaSat", 11},
    {V::Blend, "D3DBLEND_", "BothSrcAlpha", 12},
    {V::Blend, "D3DBLEND_", "BothInvSrcAlpha", 13},
    {V::Blend, "D3DBLEND_", "BlendFactor", 14},
    {V::Blend, "D3DBLEND_", "InvBlendFactor", 15},
    {V::BlendOp, "D3DBLENDOP_", "Add", 1},
    {V::BlendOp, "D3DBLENDOP_", "Subtract", 2},
    {V::BlendOp, "D3DBLENDOP_", "RevSubtract", 3},
    {V::BlendOp, "D3DBLENDOP_", "Min", 4},
    {V::BlendOp, "D3DBLENDOP_", "Max", 5},
    {V::Cull, "D3DCULL_", "None", 1},
    {V::Cull, "D3DCULL_", "CW", 2},
    {V::Cull, "D3DCULL_", "CCW", 3},
    {V::Compare, "D3DCMP_", "Never", 1},
    {V::Compare, "D3DCMP_", "Less", 2},
    {V::Compare, "D3DCMP_", "Equal", 3},
    {V::Compare, "D3DCMP_", "LessEqual", 4},
    {V::Compare, "D3DCMP_", "Greater", 5},
    {V::Compare, "D3DCMP_", "NotEqual", 6},
    {V::Compare, "D3DCMP_", "GreaterEqual", 7},
    {V::Compare, "D3DCMP_", "Always", 8},
    {V::StencilOp, "D3DSTENCILOP_", "Keep", 1},
    {V::StencilOp, "D3DSTENCILOP_", "Zero", 2},
    {V::StencilOp, "D3DSTENCILOP_", "Replace", 3},
    {V::StencilOp, "D3DSTENCILOP_", "IncrSat", 4},
    {V::StencilOp, "D3DSTENCILOP_", "DecrSat", 5},
    {V::StencilOp, "D3DSTENCILOP_", "Invert", 6},
    {V::StencilOp, "D3DSTENCILOP_", "Incr", 7},
    {V::StencilOp, "D3DSTENCILOP_", "Decr", 8},
    {V::Fog, "D3DFOG_", "None", 0},
    {V::Fog, "D3DFOG_", "Exp", 1},
    {V::Fog, "D3DFOG_", "Exp2", 2},
    {V::Fog, "D3DFOG_", "Linear", 3},
    {V::MaterialSource, "D3DMCS_", "Material", 0},
    {V::MaterialSource, "D3DMCS_", "Color1", 1},
    {V::MaterialSource, "D3DMCS_", "Color2", 2},
    {V::VertexBlend, "D3DVBF_", "Disable", 0},
    {V::VertexBlend, "D3DVBF_", "1Weights", 1},
    {V::VertexBlend, "D3DVBF_", "2Weights", 2},
    {V::VertexBlend, "D3DVBF_", "3Weights", 3},
    {V::VertexBlend, "D3DVBF_", "Tweening", 255},
    {V::VertexBlend, "D3DVBF_", "0Weights", 256},
    {V::TextureOp, "D3DTOP_", "Disable", 1},
    {V::TextureOp, "D3DTOP_", "SelectArg1", 2},
    {V::TextureOp, "D3DTOP_", "SelectArg2", 3},
    {V::TextureOp, "D3DTOP_", "Modulate", 4},
    {V::TextureOp, "D3DTOP_", "Modulate2x", 5},
    {V::TextureOp, "D3DTOP_", "Modulate4x", 6},
    {V::TextureOp, "D3DTOP_", "Add", 7},
    {V::TextureOp, "D3DTOP_", "AddSigned", 8},
    {V::TextureOp, "D3DTOP_", "AddSigned2x", 9},
    {V::TextureOp, "D3DTOP_", "Subtract", 10},
    {V::TextureOp, "D3DTOP_", "AddSmooth", 11},
    {V::TextureOp, "D3DTOP_", "BlendDiffuseAlpha", 12},
    {V::TextureOp, "D3DTOP_", "BlendTextureAlpha", 13},
    {V::TextureOp, "D3DTOP_", "BlendFactorAlpha", 14},
    {V::TextureOp, "D3DTOP_", "BlendTextureAlphaPM", 15},
    {V::TextureOp, "D3DTOP_", "BlendCurrentAlpha", 16},
    {V::TextureOp, "D3DTOP_", "PreModulate", 17},
    {V::TextureOp, "D3DTOP_", "ModulateAlpha_AddColor", 18},
    {V::TextureOp, "D3DTOP_", "ModulateColor_AddAlpha", 19},
    {V::TextureOp, "D3DTOP_", "ModulateInvAlpha_AddColor", 20},
    {V::TextureOp, "D3DTOP_", "ModulateInvColor_AddAlpha", 21},
    {V::TextureOp, "D3DTOP_", "BumpEnvMap", 22},
    {V::TextureOp, "D3DTOP_", "BumpEnvMapLuminance", 23},
    {V::TextureOp, "D3DTOP_", "DotProduct3", 24},
    {V::TextureOp, "D3DTOP_", "MultiplyAdd", 25},
    {V::TextureOp, "D3DTOP_", "Lerp", 26},
    {V::TextureArg, "D3DTA_", "Diffuse", 0},
    {V::TextureArg, "D3DTA_", "Current", 1},
    {V::TextureArg, "D3DTA_", "Texture", 2},
    {V::TextureArg, "D3DTA_", "TFactor", 3},
    {V::TextureArg, "D3DTA_", "Specular", 4},
    {V::TextureArg, "D3DTA_", "Temp", 5},
    {V::TextureArg, "D3DTA_", "Constant", 6},
    {V::TextureArg, "D3DTA_", "Complement", 0x10},
    {V::TextureArg, "D3DTA_", "AlphaReplicate", 0x20},
    {V::TextureTransform, "D3DTTFF_", "Disable", 0},
    {V::TextureTransform, "D3DTTFF_", "Count1", 1},
    {V::TextureTransform, "D3DTTFF_", "Count2", 2},
    {V::TextureTransform, "D3DTTFF_", "Count3", 3},
    {V::TextureTransform, "D3DTTFF_", "Count4", 4},
    {V::TextureTransform, "D3DTTFF_", "Projected", 256},
    {V::TexCoordIndex, "D3DTSS_TCI_", "PassThru", 0},
    {V::TexCoordIndex, "D3DTSS_TCI_", "CameraSpaceNormal", 0x10000},
    {V::TexCoordIndex, "D3DTSS_TCI_", "CameraSpacePosition", 0x20000},
    {V::TexCoordIndex, "D3DTSS_TCI_", "CameraSpaceReflectionVector", 0x30000},
    {V::TexCoordIndex, "D3DTSS_TCI_", "SphereMap", 0x40000},
    {V::Address, "D3DTADDRESS_", "Wrap", 1},
    {V::Address, "D3DTADDRESS_", "Mirror", 2},
    {V::Address, "D3DTADDRESS_", "Clamp", 3},
    {V::Address, "D3DTADDRESS_", "Border", 4},
    {V::Address, "D3DTADDRESS_", "MirrorOnce", 5},
    {V::Filter, "D3DTEXF_", "None", 0},
    {V::Filter, "D3DTEXF_", "Point", 1},
    {V::Filter, "D3DTEXF_", "Linear", 2},
    {V::Filter, "D3DTEXF_", "Anisotropic", 3},
    {V::Filter, "D3DTEXF_", "PyramidalQuad", 6},
    {V::Filter, "D3DTEXF_", "GaussianQuad", 7},
    {V::LightType, "D3DLIGHT_", "Point", 1},
    {V::LightType, "D3DLIGHT_", "Spot", 2},
    {V::LightType, "D3DLIGHT_", "Directional", 3},
    {V::ColorWrite, "D3DCOLORWRITEENABLE_", "Red", 1},
    {V::ColorWrite, "D3DCOLORWRITEENABLE_", "Green", 2},
    {V::ColorWrite, "D3DCOLORWRITEENABLE_", "Blue", 4},
    {V::ColorWrite, "D3DCOLORWRITEENABLE_", "Alpha", 8},
    {V::Wrap, "D3DWRAPCOORD_", "U", 1},
    {V::Wrap, "D3DWRAPCOORD_", "V", 2},
    {V::Wrap, "D3DWRAPCOORD_", "W", 4},
    {V::Wrap, "D3DWRAPCOORD_", "0", 1},
    {V::Wrap, "D3DWRAPCOORD_", "1", 2},
    {V::Wrap, "D3DWRAPCOORD_", "2", 4},
    {V::Wrap, "D3DWRAPCOORD_", "3", 8},
};

// Case-insensitive equality of a std::string and a C string. Lengths must match, so Src does not
// equal SrcAlpha, and two empty strings are equal. Each char is cast to unsigned char before
// tolower, which the standard requires for chars that may be negative.
bool sameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together. A shorter `a` leaves b[i] non-zero, and a longer one leaves
    // i short of a.size().
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// A linear scan over kStates. The first entry whose name matches in any case is returned, as a
// pointer into the static table.
const StateInfo* findState(const std::string& name) {
    for (const StateInfo& s : kStates)
        if (sameText(name, s.name)) return &s;
    // Effects also write the Direct3D names (D3DRS_CULLMODE) and a few spellings without underscores.
    for (const char* prefix : {"D3DRS_", "D3DTSS_", "D3DSAMP_"}) {
        const size_t len = std::char_traits<char>::length(prefix);
        // A name that is only the prefix, such as D3DRS_, is not stripped since nothing would
        // remain, and falls through to null.
        if (name.size() > len && sameText(name.substr(0, len), prefix)) return findState(name.substr(len));
    }
    // Null when neither the name nor its unprefixed rest is in the table.
    return nullptr;
}

// Resolves a value name within one value table. No kValues entry belongs to ValueNames::None, so
// states with that table, such as the Dword and Float ones, resolve only TRUE and FALSE.
bool namedStateValue(ValueNames values, const std::string& name, uint32_t& value) {
    // Checked before the table for every kind. TRUE alone is answered here, while D3DZB_TRUE goes
    // through the ZBuffer entries; both give 1.
    if (sameText(name, "TRUE")) return value = 1, true;
    if (sameText(name, "FALSE")) return value = 0, true;
    // Entries of other tables are skipped, and the first match in table order wins.
    for (const NamedValue& v : kValues) {
        if (v.table != values) continue;
        const size_t len = std::char_traits<char>::length(v.prefix);
        // Each entry's own prefix is stripped when present and followed by more text. Example: for
        // Blend, D3DBLEND_INVSRCALPHA strips to INVSRCALPHA and matches InvSrcAlpha, giving 6; a
        // plain invsrcalpha matches as well.
        const bool prefixed = name.size() > len && sameText(name.substr(0, len), v.prefix);
        // The comma expression stores the number and returns true. When nothing matches, `value`
        // is left as it was.
        if (sameText(prefixed ? name.substr(len) : name, v.name)) return value = v.value, true;
    }
    return false;
}

}  // namespace dx
