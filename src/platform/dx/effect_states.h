#pragma once
// The one table of the state names an effect may assign (render states, texture-stage and sampler states,
// shaders, textures, transforms, lights, materials), each with the device table it goes to, its Direct3D
// number and the kind of value it takes, and the named values those kinds accept. Lookups ignore case, so
// `cullmode = none` and `CullMode = NONE` are the same assignment.

#include <cstdint>
#include <string>

#include "platform/dx/effect_description.h"

namespace dx {

enum class StateValueKind : uint8_t {
    Dword,   // a number
    Bool,    // TRUE/FALSE or a number
    Float,   // a float, stored as its bits
    Color,   // a D3DCOLOR number or a float4 colour
    Enum,    // a name from the state's value table (or several joined by |), or a number
    Vector,  // float values (light and material members)
    Matrix,  // a 4x4 matrix (transforms)
    Object,  // a texture, sampler or shader
};

// Which named values a state accepts.
enum class ValueNames : uint8_t {
    None,
    ZBuffer,
    Fill,
    Shade,
    Blend,
    BlendOp,
    Cull,
    Compare,
    StencilOp,
    Fog,
    MaterialSource,
    VertexBlend,
    TextureOp,
    TextureArg,
    TextureTransform,
    TexCoordIndex,
    Address,
    Filter,
    LightType,
    ColorWrite,
    Wrap,
};

struct StateInfo {
    const char* name;
    StateClass cls;
    uint32_t state;
    StateValueKind kind;
    ValueNames values;
};

// The state named `name` (any case); null when the table has no such state.
const StateInfo* findState(const std::string& name);

// The value of a named constant for a state (`SrcAlpha` for SrcBlend, `D3DBLEND_SRCALPHA` too);
// false when the state has no value of that name.
bool namedStateValue(ValueNames values, const std::string& name, uint32_t& value);

// Members of D3DLIGHT9 and D3DMATERIAL9 as StateAssignment::state numbers.
enum LightMember : uint32_t {
    kLightType,
    kLightDiffuse,
    kLightSpecular,
    kLightAmbient,
    kLightPosition,
    kLightDirection,
    kLightRange,
    kLightFalloff,
    kLightAttenuation0,
    kLightAttenuation1,
    kLightAttenuation2,
    kLightTheta,
    kLightPhi,
};
enum MaterialMember : uint32_t {
    kMaterialDiffuse,
    kMaterialAmbient,
    kMaterialSpecular,
    kMaterialEmissive,
    kMaterialPower
};

}  // namespace dx
