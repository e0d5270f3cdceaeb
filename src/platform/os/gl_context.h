#pragma once
// An OpenGL 3.3 core context, current on the calling thread: either the player's window (SDL2) or a
// headless one without any surface (EGL on Mesa's surfaceless platform), so the same renderer runs with a
// screen, under Xvfb and on machines with no display and no GPU.

#include <memory>
#include <string>

namespace os {

class GlContext {
public:
    virtual ~GlContext() = default;
    // Whether frames can be shown; a headless context only renders into framebuffer objects.
    virtual bool hasWindow() const = 0;
    // Size in pixels of the window's drawable; 0 x 0 when headless.
    virtual void drawableSize(int& width, int& height) const = 0;
    // Shows the default framebuffer's back buffer (the window); a headless context just flushes.
    virtual void swapBuffers() = 0;
    // 1: wait for the vertical blank; 0: present immediately. False when the driver refuses.
    virtual bool setSwapInterval(int interval) = 0;
};

// A surfaceless EGL context; null with the reason appended to `error` when EGL or the driver refuses.
std::unique_ptr<GlContext> createHeadlessContext(std::string& error);

}  // namespace os
