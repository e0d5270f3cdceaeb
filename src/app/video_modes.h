#pragma once
// The screen modes offered by the setup dialog, in list order.

#include <string>
#include <vector>

namespace app {

struct VideoMode {
    const char* text;
    int width;
    int height;
};

const std::vector<VideoMode>& videoModes();

// The list index the dialog opens with ("1024x768").
constexpr int kDefaultVideoMode = 1;

// Sets `shellState.modeWidth` and `shellState.modeHeight` from list index `selection`; false when the index
// is outside the list.
bool translateVideoMode(int selection);

// The list index of "WxH" text, or -1 when the list has no such mode.
int findVideoMode(const std::string& text);

}  // namespace app
