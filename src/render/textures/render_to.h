#pragma once
// Rendering a scene function (a named function of a scene's scriplet, called through the script host)
// into a texture, a surface, or the six faces of a cube texture, between BeginScene and EndScene with the
// render target switched and put back afterwards.

#include <string>

#include "platform/dx/math.h"
#include "render/textures/texture_handle.h"

namespace render {

// Into level 0. The target is cleared (colour and depth) to the colour unless its alpha is negative. A
// target larger than the screen gets a depth surface of its own for the call (the screen's would not
// cover it).
void renderToTexture(const TextureHandle& texture, const std::string& scene, const std::string& function,
                     const dx::Color& clear);
// Into the surface; the clear colour is made opaque (alpha 255), and a negative alpha skips the clear.
void renderToSurface(const SurfaceHandle& surface, const std::string& scene, const std::string& function,
                     const dx::Color& clear);
// Each face from `position` with a 90-degree square projection (near distance * 0.5, far distance * 100),
// looking along +x, -x, +y, -y, +z, -z with Direct3D's up vectors. The projection is set (and recorded as
// the camera's) even for an empty handle.
void renderToFromPosition(const CubeTextureHandle& cube, const dx::Vector3& position, float distance,
                          const std::string& scene, const std::string& function);

}  // namespace render
