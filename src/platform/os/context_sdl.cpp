// The window context: SDL2 creates the window and an OpenGL 3.3 core context on it.

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "platform/os/window.h"

namespace os {
namespace {

class SdlWindowContext : public GlContext {
public:
    SdlWindowContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlWindowContext() override {
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
    }
    bool hasWindow() const override { return true; }
    void drawableSize(int& width, int& height) const override {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    }
    void swapBuffers() override { SDL_GL_SwapWindow(window_); }
    bool setSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

bool videoReady(std::string* why) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why += std::string("cannot open the display (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

}  // namespace

bool displayAvailable(std::string* why) {
    // Without a display server SDL could still try a console video driver; the player then belongs
    // headless, unless a driver was asked for explicitly.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((!display || !*display) && (!wayland || !*wayland) && (!driver || !*driver)) {
        if (why) *why += "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    return videoReady(why);
}

std::unique_ptr<GlContext> createWindowContext(const WindowOptions& options, std::string& error) {
    if (!videoReady(&error)) return nullptr;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device renders into its own framebuffer with its own depth buffer; the window only shows it.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Centred on the chosen monitor; full-screen covers the monitor the window was placed on.
    const int display =
        options.display >= 0 && options.display < SDL_GetNumVideoDisplays() ? options.display : 0;
    SDL_Window* window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                         SDL_WINDOWPOS_CENTERED_DISPLAY(display), options.width, options.height, flags);
    if (!window) {
        error += std::string("cannot create the window (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error += std::string("cannot create an OpenGL 3.3 core context (") + SDL_GetError() + ")";
        SDL_DestroyWindow(window);
        return nullptr;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    return std::make_unique<SdlWindowContext>(window, context);
}

bool WindowKeys::isDown(Key key) {
    // Escape is asked first in every frame (and by the loader screen): the events are pumped then, once,
    // and the other keys of the frame read the keyboard state that pump left.
    if (key == Key::Escape) {
        SDL_PumpEvents();
        // Closing the window (or the session asking the program to quit) ends playback as Escape does.
        if (SDL_HasEvent(SDL_QUIT)) closeRequested_ = true;
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) > 0)
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
        // Everything else is dropped so the queue never grows: keys are read from the keyboard state.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    switch (key) {
        case Key::Escape:
            return closeRequested_ || keys[SDL_SCANCODE_ESCAPE];
        case Key::Left:
            return keys[SDL_SCANCODE_LEFT];
        case Key::Right:
            return keys[SDL_SCANCODE_RIGHT];
        case Key::Space:
            return keys[SDL_SCANCODE_SPACE];
        case Key::Period:
            return keys[SDL_SCANCODE_PERIOD];
        case Key::PageUp:
            return keys[SDL_SCANCODE_PAGEUP];
        case Key::PageDown:
            return keys[SDL_SCANCODE_PAGEDOWN];
        case Key::LeftBracket:
            return keys[SDL_SCANCODE_LEFTBRACKET];
        case Key::RightBracket:
            return keys[SDL_SCANCODE_RIGHTBRACKET];
        case Key::Backspace:
            return keys[SDL_SCANCODE_BACKSPACE];
        case Key::Minus:
            return keys[SDL_SCANCODE_MINUS] || keys[SDL_SCANCODE_KP_MINUS];
        case Key::Equals:
            return keys[SDL_SCANCODE_EQUALS] || keys[SDL_SCANCODE_KP_PLUS];
        case Key::Digit0:
            return keys[SDL_SCANCODE_0] || keys[SDL_SCANCODE_KP_0];
        case Key::F1:
            return keys[SDL_SCANCODE_F1];
        case Key::F12:
            return keys[SDL_SCANCODE_F12];
    }
    return false;
}

void showCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace os
