#pragma once
// What an effect file says, as plain data: its parameters (types, semantics, annotations, initial values,
// sampler states), its techniques and passes with their state assignments, and the shaders the passes
// compile. The front end (effect_parser) produces it once; the shader translator adds each program's
// uniform layout; the effect runtime and the device only read it. Nothing downstream looks at the text.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace dx {

// A place in an effect's source: the file (main file or an #include) and the 1-based line.
struct SourceLocation {
    std::string file;
    int line = 0;
};

enum class ParamType : uint8_t {
    Void,
    Bool,
    Int,
    Float,
    String,
    Texture,  // texture, texture1D/2D/3D/CUBE
    Sampler,  // sampler, sampler1D/2D/3D/CUBE, sampler_state
    VertexShader,
    PixelShader,
    Struct,
};

// The dimension of a texture or sampler parameter (the HLSL sampler type the shaders see).
enum class SamplerDim : uint8_t { Unknown, Tex1D, Tex2D, Tex3D, Cube };

// How a matrix lies in constant registers: one register per column (HLSL's default) or per row.
enum class MatrixPacking : uint8_t { ColumnMajor, RowMajor };

struct Annotation {
    std::string type;  // as written: "string", "float", "int", "float4", ...
    std::string name;
    std::string text;  // the string value, unquoted; or the value's tokens as written
    std::vector<float> numbers;
};

// A state value: a number (or several, for vectors and matrices), a named constant resolved to its
// number, or a reference to a parameter (a texture, a sampler, a matrix, an int selecting an array entry).
struct StateValue {
    std::vector<float> numbers;
    uint32_t dword = 0;          // the number as Direct3D reads it (enum value, bool, colour, float bits)
    std::string parameter;       // a referenced parameter, when not empty
    std::string indexParameter;  // `shaders[Index]`: the int parameter choosing the array entry
    int shaderIndex = -1;        // a compiled shader of EffectDescription::shaders; -1 when none
    bool null = false;           // NULL (no shader, no texture)
};

// Which table of the device a state assignment goes to.
enum class StateClass : uint8_t {
    RenderState,
    TextureStage,
    Sampler,
    Texture,  // Texture[stage]
    VertexShader,
    PixelShader,
    Transform,
    Light,  // a member of D3DLIGHT9 of light `index`
    LightEnable,
    Material,       // a member of D3DMATERIAL9
    SamplerObject,  // Sampler[stage] = (samplerParameter)
};

struct StateAssignment {
    StateClass cls = StateClass::RenderState;
    uint32_t state = 0;  // the Direct3D state number (D3DRS_, D3DTSS_, D3DSAMP_, transform, member)
    uint32_t index = 0;  // the stage, sampler, light or world matrix index
    std::string name;    // as written, for messages
    StateValue value;
    SourceLocation where;
};

struct EffectParameter {
    std::string name;
    std::string semantic;  // as written; compared without case
    std::string typeName;  // as written: "float4x3", "texture", "sampler2D"...
    ParamType type = ParamType::Void;
    uint8_t rows = 1, columns = 1;  // a float4x3 has 4 rows and 3 columns; a float3 1 row and 3 columns
    MatrixPacking packing = MatrixPacking::ColumnMajor;
    SamplerDim dimension = SamplerDim::Unknown;
    uint32_t elements = 0;  // array size; 0 for a single value
    bool shared = false;
    bool isStatic = false;  // static or const globals: the shaders' constants, not effect parameters
    std::vector<Annotation> annotations;
    bool hasInitializer = false;
    std::vector<float> initialValue;  // flattened, row after row, element after element
    std::string initialString;
    std::vector<StateAssignment> samplerStates;  // sampler_state { ... }
    int registerPin = -1;  // register(cN) / register(sN): the register the author asked for
    SourceLocation where;
    // A member of a struct parameter is a parameter of its own, named "parent.member" as the utility
    // library names it; it spans every element of the parent (element after element, each member array
    // whole). Empty for parameters that are not members.
    std::string structParent, structMember;

    // Constant registers (filled when the effect's programs are laid out): first register and count in
    // the float, int or bool file, or the sampler number for samplers; -1 when the shaders never see it.
    int firstRegister = -1;
    uint32_t registerCount = 0;

    bool isMatrix() const { return rows > 1 && type == ParamType::Float; }
    bool isNumeric() const {
        return type == ParamType::Bool || type == ParamType::Int || type == ParamType::Float;
    }
    uint32_t componentCount() const { return uint32_t(rows) * columns * (elements ? elements : 1); }
};

enum class ShaderStage : uint8_t { Vertex, Pixel, Texture };

// One `compile profile entry(arguments)` of the effect, compiled once however many passes use it.
struct ShaderCompile {
    ShaderStage stage = ShaderStage::Vertex;
    std::string profile;                 // "vs_2_0", "ps_2_a", "tx_1_0"...
    std::string entry;                   // the HLSL function
    std::vector<std::string> arguments;  // literal arguments, as written
    SourceLocation where;
};

struct EffectPass {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<StateAssignment> states;
    SourceLocation where;
};

struct EffectTechnique {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<EffectPass> passes;
    SourceLocation where;
};

// A VertexShader or PixelShader array parameter: `VertexShader vs[4] = { compile ..., ... };`.
struct ShaderArray {
    std::string name;
    ShaderStage stage = ShaderStage::Vertex;
    std::vector<int> shaders;  // indices into EffectDescription::shaders, -1 for NULL
};

// A variable of the HLSL part as the front end saw it: a function parameter or a struct member.
struct HlslVariable {
    std::string modifier;  // "in", "out", "inout", "uniform" or empty
    std::string type, name, semantic;
    uint32_t elements = 0;
};

struct HlslStruct {
    std::string name;
    std::vector<HlslVariable> members;
};

// A function of the HLSL part, as far as the shaders' entry points need it.
struct HlslFunction {
    std::string name, returnType, returnSemantic;
    std::vector<HlslVariable> params;
    SourceLocation where;
};

struct EffectDescription {
    std::string fileName;
    std::vector<EffectParameter> parameters;
    std::vector<EffectTechnique> techniques;
    std::vector<ShaderCompile> shaders;
    std::vector<ShaderArray> shaderArrays;
    std::vector<HlslFunction> functions;
    std::vector<HlslStruct> structs;
    // The HLSL the shaders compile from: the file's structs, functions and globals without the effect's
    // own syntax (techniques, annotations, state blocks), with #line marks for messages.
    std::string hlsl;
    // Every name the HLSL part mentions: parameters outside it get no registers.
    std::set<std::string> hlslNames;
    // Files of the #line marks in `hlsl`, by number (0 is the main file).
    std::vector<std::string> sourceFiles;
    // Problems that leave the rest of the effect usable (an `asm` shader block, an unknown state): one
    // line each, naming file and line.
    std::vector<std::string> warnings;

    const EffectParameter* findParameter(const std::string& name) const;
    const HlslStruct* findStruct(const std::string& name) const;
};

}  // namespace dx
