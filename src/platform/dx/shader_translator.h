#pragma once
// HLSL of an effect to the device's GLSL: glslang's HLSL front end (Direct3D 9 compatible mode) to
// SPIR-V, SPIRV-Cross to GLSL 3.30, with the uniform layout read back by reflection.
//
// The effect's parameters get Direct3D 9 constant registers once per effect (layoutRegisters); every
// shader of the effect declares them in register-packed blocks that SPIRV-Cross flattens into the
// device's register arrays (see platform/gfx/shader.h). Each `compile` gets a small generated entry
// point around the author's function: it passes the literal arguments, widens outputs to the device's
// stage links by semantic, and maps a vertex position from Direct3D's clip space to OpenGL's.
//
// Results are cached by a hash of the complete source (ShaderCache), in memory and on disk.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/effect_description.h"
#include "platform/gfx/shader.h"

namespace dx {

class ShaderCache;

// Gives the effect's numeric parameters their registers (float, int and bool files) and its samplers
// their sampler numbers, honouring register() pins. Only parameters the HLSL mentions get registers.
void layoutRegisters(EffectDescription& effect);

// A translated shader and the parameters it reads (indices into EffectDescription::parameters).
struct TranslatedShader {
    gfx::ShaderCode code;
    std::vector<uint32_t> parameters;
};

// Translates shader `index` of `effect` (registers laid out). False with messages naming the effect's
// file and line appended to `errors`. A cache hit skips the compilers.
bool translateShader(const EffectDescription& effect, size_t index, TranslatedShader& out,
                     std::vector<std::string>& errors, ShaderCache* cache);

// The complete HLSL the compilers see for shader `index` (for tests and --check).
std::string shaderSource(const EffectDescription& effect, size_t index, std::string& error);

}  // namespace dx
