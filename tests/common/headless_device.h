#pragma once
// Test support: the test program's one headless OpenGL context and devices on it, so every suite that
// draws runs without a display. The context is made on first use and ended when the test program ends,
// before the leak check at exit looks at the process.

#include <cstdint>
#include <string>

#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

namespace test {

// What a device asks for when it wants no depth-stencil buffer.
constexpr D3DFORMAT kNoDepthBuffer = D3DFMT_UNKNOWN;

// The shared context, current on the calling thread; null with the reason appended to `error` when EGL or
// the driver refuses.
os::GlContext* headlessContext(std::string& error);

// A device on the shared context with a `width` x `height` back buffer of `format` and a depth-stencil
// buffer of `depthFormat` (or none). On failure `*device` is null and `reason` says why.
HRESULT createHeadlessDevice(uint32_t width, uint32_t height, D3DFORMAT format, D3DFORMAT depthFormat,
                             gfx::Device** device, std::string& reason);

// Ends the shared context and the driver's worker threads; the test program does this once every test has
// run. Devices made on the context must be released first. The next headlessContext() makes a new one.
void releaseHeadlessContext();

}  // namespace test
