#pragma once
// The player's window: an SDL2 window with an OpenGL 3.3 core context, windowed or full-screen on the
// desktop, plus the keyboard behind it. The application never handles window events; the window pumps
// them itself whenever keys are polled, so it stays responsive, and a request to close it reads as Escape.

#include <memory>
#include <string>

#include "platform/os/gl_context.h"
#include "platform/os/keys.h"

namespace os {

// Whether a display server can be reached (X11 or Wayland). With `why`, says what is missing.
bool displayAvailable(std::string* why = nullptr);

struct WindowOptions {
    int width = 800;
    int height = 600;
    bool fullscreen = false;  // full-screen on the desktop; the picture is scaled to the screen
    bool vsync = true;
    int display = 0;  // the monitor (SDL display index); one that is not there means the first
    std::string title = "Demoplayer";
};

// Opens the window and makes its context current. Null with the reason appended to `error`.
std::unique_ptr<GlContext> createWindowContext(const WindowOptions& options, std::string& error);

// The keyboard of the window(s) SDL has open; pumps window events when asked for Escape, which every
// frame and the loader screen ask first.
class WindowKeys : public KeySource {
public:
    bool isDown(Key key) override;

private:
    bool closeRequested_ = false;
};

// Hides or shows the mouse cursor over the player's window.
void showCursor(bool visible);

}  // namespace os
