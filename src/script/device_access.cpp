/*
 * Reads and writes the device values script math types use through the engine's global device: the
 * viewport aspect and transform matrices. Without a device, aspect comes from the back-buffer
 * size, transforms read as identity and writes are dropped.
 */
#include "script/device_access.h"

#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"

namespace script {

// The memcpy copies below depend on this equal size.
static_assert(sizeof(D3DMATRIX) == sizeof(dx::Matrix), "device and script matrices share one layout");

float viewportAspect() {
    D3DVIEWPORT9 viewport{};
    // A zero-height viewport falls through to the back buffer, so 1920 by 1080 gives about 1.78.
    if (engine.device && engine.device->GetViewport(&viewport) == D3D_OK && viewport.Height > 0) {
        return static_cast<float>(viewport.Width) / static_cast<float>(viewport.Height);
    }
    // No device yet: the back buffer it will be created with.
    if (engine.screenHeight <= 0) return 1.0f;
    return static_cast<float>(engine.screenWidth) / static_cast<float>(engine.screenHeight);
}

dx::Matrix deviceTransform(uint32_t state) {
    D3DMATRIX m;
    // A failed read also yields the identity instead of an uninitialised matrix.
    if (!engine.device ||
        engine.device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &m) != D3D_OK) {
        return dx::matrixIdentity();
    }
    dx::Matrix out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

void setDeviceTransform(uint32_t state, const dx::Matrix& m) {
    if (!engine.device) return;
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    engine.device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &d);
}

}  // namespace script
