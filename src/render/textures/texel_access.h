#pragma once
// CPU access to level 0 of a texture of 32-bit texels (A8R8G8B8, X8R8G8B8 and the like): reading it back
// into a vectorN, filling it from a script function, and the noise and blur methods. Textures of other
// formats (compressed, floating point, 16-bit) are left alone with a message, as their texels do not
// have four 8-bit channels to read or write.

#include <string>

#include "render/textures/texture_handle.h"
#include "script/vector_n.h"

namespace render {

// Channel 0-3: red, green, blue, alpha (one float per texel); 4: alpha, red, green, blue; 5 and above:
// red, green, blue; other values store nothing. Each byte / 255, texel index row x width + column.
void getTextureData(const TextureHandle& texture, int channel, script::VectorN& values, int& width,
                    int& height);
// Calls the scene function with (width, height, vectorN of width x height x 4 floats, all 0) and writes
// each float x 255 (absolute, truncated) as a byte, component 0 in the lowest byte.
void fillTexture(const TextureHandle& texture, const std::string& scene, const std::string& function);
// Tiling Perlin noise in all four channels; the lower levels are rebuilt after.
void noiseTexture(const TextureHandle& texture, float scale, float octaves);
// Gaussian blur in place (vertical radius first); a nonzero edge mode wraps rows around. The lower levels
// are rebuilt after.
void blurTexture(const TextureHandle& texture, float horizontal, float vertical, int edgeMode);

}  // namespace render
