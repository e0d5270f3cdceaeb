#pragma once
// The script math value types vector3, quaternion, color and matrix4. Their C++ types are the dx math
// types, so values pass between scripts and the rest of the engine without conversion.

#include "platform/dx/math.h"
#include "script/registrar.h"

namespace script {

// Registers the four types and their members (vector3 * matrix4 needs both, so types come first).
void registerMathTypes(Registrar& r);

// The members, exposed for the utility library and tests.
float angleBetween(const dx::Vector3& a, const dx::Vector3& b);
dx::Vector3 projectOnto(const dx::Vector3& v, const dx::Vector3& onto);
// perspective(): a zero argument takes its default (45 radians, the device's viewport aspect, 0.1, 100).
dx::Matrix perspectiveWithDefaults(float fov, float aspect, float zNear, float zFar);

}  // namespace script
