#include "headless_device.h"

#include <dlfcn.h>
#include <epoxy/egl.h>
#include <gtest/gtest.h>
#include <link.h>

#include <memory>
#include <string_view>
#include <vector>

namespace test {
namespace {

std::unique_ptr<os::GlContext>& sharedContext() {
    static std::unique_ptr<os::GlContext> context;
    return context;
}

bool isGlDriver(std::string_view path) {
    const std::string_view file = path.substr(path.rfind('/') + 1);
    return file.ends_with("_dri.so") || file.starts_with("libgallium");
}

// eglTerminate unloads the driver module. Whatever the driver leaks would then reach the leak check with
// no module name, and the driver's suppressions in tests/lsan.supp could no longer match it; one more
// reference that is never dropped keeps the module mapped until the process ends.
void keepGlDriverMapped() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            if (info->dlpi_name && isGlDriver(info->dlpi_name))
                static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    // Opened outside the walk: dlopen takes the loader's lock, which the walk may hold.
    for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

// The driver's worker threads (rasterizer, compute, shader cache) belong to the EGL display, not to a
// context: destroying the context leaves them running, and the leak check at exit would have to stop and
// scan them while they run. Terminating the display joins them.
class SharedContextTeardown : public ::testing::Environment {
public:
    void TearDown() override { releaseHeadlessContext(); }
};

// gtest owns the environment; registering from a static initializer is how a program using gtest_main
// adds one.
[[maybe_unused]] ::testing::Environment* const teardown =
    ::testing::AddGlobalTestEnvironment(new SharedContextTeardown);

}  // namespace

os::GlContext* headlessContext(std::string& error) {
    if (!sharedContext()) sharedContext() = os::createHeadlessContext(error);
    return sharedContext().get();
}

HRESULT createHeadlessDevice(uint32_t width, uint32_t height, D3DFORMAT format, D3DFORMAT depthFormat,
                             gfx::Device** device, std::string& reason) {
    *device = nullptr;
    os::GlContext* context = headlessContext(reason);
    if (!context) return D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = format;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = 1;
    params.EnableAutoDepthStencil = depthFormat != kNoDepthBuffer;
    params.AutoDepthStencilFormat = depthFormat;
    return gfx::createDevice(*context, params, device, &reason);
}

void releaseHeadlessContext() {
    if (!sharedContext()) return;
    sharedContext().reset();
    keepGlDriverMapped();
    // The same display the context was made on: EGL hands out one per platform and native display.
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY) eglTerminate(display);
    eglReleaseThread();
}

}  // namespace test
