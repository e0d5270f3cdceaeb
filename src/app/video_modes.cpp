/*
 * Maps the setup dialog's screen modes between list index, "WxH" text and pixel size:
 * translateVideoMode writes a chosen index's size into shellState, and findVideoMode turns text
 * back into an index.
 */
#include "app/video_modes.h"

#include "app/shell_state.h"

namespace app {

const std::vector<VideoMode>& videoModes() {
    static const std::vector<VideoMode> modes = {
        {"800x600", 800, 600},     {"1024x768", 1024, 768},   {"1280x720", 1280, 720},
        {"1280x960", 1280, 960},   {"1280x1024", 1280, 1024}, {"1440x900", 1440, 900},
        {"1600x1200", 1600, 1200}, {"1680x1050", 1680, 1050}, {"1920x1080", 1920, 1080},
        {"2560x1440", 2560, 1440}, {"2560x1600", 2560, 1600}, {"2880x1800", 2880, 1800},
    };
    return modes;
}

bool translateVideoMode(int selection) {
    const auto& modes = videoModes();
    // A negative or too-large index leaves shellState untouched; with twelve entries, 12 is
    // refused.
    if (selection < 0 || selection >= int(modes.size())) return false;
    shellState.modeWidth = modes[size_t(selection)].width;
    shellState.modeHeight = modes[size_t(selection)].height;
    return true;
}

int findVideoMode(const std::string& text) {
    const auto& modes = videoModes();
    // Exact, case-sensitive match: "1024X768" gives -1.
    for (size_t i = 0; i < modes.size(); ++i)
        if (text == modes[i].text) return int(i);
    return -1;
}

}  // namespace app
