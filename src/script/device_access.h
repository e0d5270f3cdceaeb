#pragma once
// The device values the script math types read and write: the viewport's aspect and the world, view and
// projection transforms. Without a device (tools, tests that need none) transforms read as the
// identity, Direct3D's initial value, and writes are dropped.

#include <cstdint>

#include "platform/dx/math.h"

namespace script {

// Transform states by their Direct3D numbers.
inline constexpr uint32_t kTransformView = 2;
inline constexpr uint32_t kTransformProjection = 3;
inline constexpr uint32_t kTransformWorld = 256;

// Width / height of the current viewport: the default aspect of matrix4.perspective().
float viewportAspect();
dx::Matrix deviceTransform(uint32_t state);
void setDeviceTransform(uint32_t state, const dx::Matrix& m);

}  // namespace script
