#pragma once
// Procedural textures from a texture-shader function (the tx_1_0 profile): the function runs once per
// texel of every level, at the texel's centre, with the texel's position (u, v, 0) for its POSITION input
// and the texel size for PSIZE, and its colour result is stored in the texel. It runs as a render pass
// into the texture, so the texture must be a render target; the device's state is put back afterwards.

#include <string>
#include <vector>

#include "platform/dx/effect_lexer.h"

namespace gfx {
class Device;
class Texture;
}  // namespace gfx

namespace dx {

class ShaderCache;

// Compiles `function` of the HLSL in `text` (the file `fileName`) as a texture shader and fills every
// level of `texture` with it. False with messages naming the file and line when it does not compile, or
// with the reason when the texture cannot be drawn into.
bool fillTextureWithShader(gfx::Device& device, gfx::Texture& texture, const std::string& text,
                           const std::string& fileName, const std::string& function,
                           const IncludeReader& include, ShaderCache* cache,
                           std::vector<std::string>& errors);

}  // namespace dx
