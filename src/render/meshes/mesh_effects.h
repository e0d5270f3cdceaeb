#pragma once
// The two built-in vertex effects of meshes, on the vertices of a mesh whose layout has a position at
// byte 0, a normal at 12 and texture coordinates at 24.

#include <vector>

#include "platform/dx/math.h"
#include "platform/dx/mesh.h"

namespace render {

// Texture coordinates that map a sphere environment picture seen from `eye`, for an object placed by
// `world`: each normal reflects the direction from the object's origin to the eye; u and v are asin of
// the reflection's x and y over 3.1416, plus 0.5.
void sphereEnvironmentMap(dx::Mesh& mesh, const dx::Matrix& world, const dx::Vector3& eye);

// A wobble of every vertex about its reference position `reference[i]` (a time-based radial swell; a, b,
// c, d, e as scripts give them). Vertices within 0.1·b of the origin, and vertices beyond the reference
// list, stay as they are.
void radialDeform(dx::Mesh& mesh, const std::vector<dx::Vector3>& reference, float a, float b, float c,
                  float d, float e);

}  // namespace render
