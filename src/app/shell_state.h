#pragma once
// `ShellState`: what only the player's shell uses, one record: the setup choices, the splash picture the
// dialog shows, and the loader screen's pictures and target size. What the subsystems above the shell
// share lives in `Engine`.

#include <cstdint>
#include <memory>

#include "platform/dx/image.h"
#include "platform/os/log_tail.h"
#include "render/textures/texture_handle.h"

namespace app {

struct ShellState {
    // Setup choices: mode from the dialog's list; the other three toggled by its check boxes.
    int32_t modeWidth = 0;
    int32_t modeHeight = 0;
    int32_t colorBits = 32;
    bool fullscreen = true;
    bool noVsync = false;
    int32_t display = 0;  // the monitor (SDL display index)

    // The decoded splash picture shown by the setup dialog; null until start-up loads it.
    std::unique_ptr<dx::Image> splashPicture;

    // Size of render target 0, read when the loader screen starts.
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    render::TextureHandle loaderImage;
    render::TextureHandle loaderBarImage;

    // The last lines printed in live play, for the overlay (fed from stdout and stderr).
    os::LogTail logTail;
};

extern ShellState shellState;

}  // namespace app
