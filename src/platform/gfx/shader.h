#pragma once
// Vertex and pixel shaders as the device takes them: GLSL translated from HLSL once (platform/dx), with
// a description of how the program meets the device, so nothing here reads the source again.
//
// The constant-register model is Direct3D 9's. A shader reads its float4 registers from the uniform
// array `vs_c` / `ps_c` (a float4x4 in column-major packing is four registers, one per column; a
// float4x3 array three registers per element), its int4 registers from `vs_i` / `ps_i` and its bool
// registers from the x of `vs_b` / `ps_b`; register n is array element n. The device keeps the register
// files and uploads the registers a draw's program has not seen yet.
//
// Stage links use Direct3D's semantics under fixed names, shared with the fixed-function programs, so a
// vertex shader can feed the fixed-function pixel stages and the fixed-function vertex stage can feed a
// pixel shader: COLOR0 -> v_diffuse, COLOR1 -> v_specular, TEXCOORDn -> v_stage<n> (all vec4), FOG ->
// v_fog (float). Vertex shaders write all of them. A vertex shader's position is in Direct3D clip space;
// the translated code maps it to OpenGL's (y flip, depth range, half-pixel offset) with the viewport size
// in `vs_fix[0]` (1 / width, 1 / height), which the device sets.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/resource.h"

namespace gfx {

enum class ShaderKind : uint8_t { Vertex, Pixel };

// A vertex shader input: the GLSL attribute at `location` reads the vertex element of this usage
// (D3DDECLUSAGE_*) and usage index.
struct ShaderInput {
    uint8_t usage = 0, usageIndex = 0;
    uint32_t location = 0;
};

// A sampler uniform of the GLSL and the Direct3D sampler number it reads (0-15, or
// D3DVERTEXTEXTURESAMPLER0 + n for vertex shaders).
struct ShaderSampler {
    std::string name;
    DWORD sampler = 0;
    GLenum target = GL_TEXTURE_2D;
};

struct ShaderCode {
    ShaderKind kind = ShaderKind::Vertex;
    std::string glsl;
    // Sizes of the register arrays the GLSL declares (0: none).
    uint32_t floatRegisters = 0, intRegisters = 0, boolRegisters = 0;
    std::vector<ShaderInput> inputs;
    std::vector<ShaderSampler> samplers;
};

// Registers of each file (Direct3D 9's vs_3_0 counts; pixel shaders get the same room).
constexpr uint32_t kFloatRegisters = 256, kIntRegisters = 16, kBoolRegisters = 16;

// Made by Device::CreateVertexShader / CreatePixelShader; released like every device object.
class Shader : public Resource {
public:
    const ShaderCode& code() const { return code_; }
    GLuint glShader() const { return shader_; }
    // Unique per device, for keying linked programs.
    uint64_t id() const { return id_; }

    // Compiles the GLSL; false with the driver's message appended to `error` when it is refused.
    bool build(const ShaderCode& code, uint64_t id, std::string& error);

protected:
    ~Shader() override;

    ShaderCode code_;
    GLuint shader_ = 0;
    uint64_t id_ = 0;
};

class VertexShader : public Shader {};
class PixelShader : public Shader {};

}  // namespace gfx
