// The headless context: EGL on Mesa's surfaceless platform. It needs neither a display server nor a GPU
// (llvmpipe renders), and has no default framebuffer: the device renders into its own framebuffer objects.

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include "platform/os/gl_context.h"

namespace os {
namespace {

class EglContext : public GlContext {
public:
    EglContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    // The display is not terminated: EGL hands every caller the same display object, so terminating it
    // would pull it from under other contexts of the process.
    ~EglContext() override {
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    bool hasWindow() const override { return false; }
    void drawableSize(int& width, int& height) const override { width = height = 0; }
    void swapBuffers() override { glFlush(); }
    bool setSwapInterval(int) override { return true; }

private:
    EGLDisplay display_;
    EGLContext context_;
};

std::string eglErrorText(const char* what) {
    char code[16];
    snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<GlContext> createHeadlessContext(std::string& error) {
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        error += "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        error += eglErrorText("eglGetPlatformDisplayEXT");
        return nullptr;
    }
    if (!eglInitialize(display, nullptr, nullptr)) {
        error += eglErrorText("eglInitialize");
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error += eglErrorText("eglBindAPI(OpenGL)");
        eglTerminate(display);
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error += eglErrorText("eglCreateContext(OpenGL 3.3 core)");
        eglTerminate(display);
        return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error += eglErrorText("eglMakeCurrent(surfaceless)");
        eglDestroyContext(display, context);
        eglTerminate(display);
        return nullptr;
    }
    return std::make_unique<EglContext>(display, context);
}

}  // namespace os
