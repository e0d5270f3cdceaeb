/*
 * Finds the per-user setup file and reads choices from it or writes choices to it. Reading skips
 * any entry it does not accept. Writing replaces the whole file with a single rename.
 */
#include "app/setup_memory.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/video_modes.h"

namespace app {
namespace {

// A monitor index as written: a few decimal digits (whether that monitor is still there is for the
// dialog and the window to see).
bool isDisplayIndex(const std::string& text) {
    // One to three digits and no sign: "2" and "007" pass, "-1" and "1234" do not, so the stoi
    // below cannot overflow.
    return !text.empty() && text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

std::string setupMemoryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over as if it were unset.
    if (config && *config == '/') return std::string(config) + "/demoplayer/setup";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/demoplayer/setup";
    return {};
}

bool recallSetupChoices(os::SetupChoices& choices) {
    const std::string path = setupMemoryPath();
    std::ifstream file(path);
    if (path.empty() || !file) return false;
    // Read into a copy, so the caller's choices change only if at least one entry was accepted.
    os::SetupChoices read = choices;
    std::string key, value;
    bool any = false;
    // Key and value are taken as whitespace-separated words, so a value holds no spaces.
    while (file >> key >> value) {
        if (key == "mode" && findVideoMode(value) >= 0) {
            read.modeIndex = findVideoMode(value);
        } else if (key == "windowed" && (value == "0" || value == "1")) {
            read.windowed = value == "1";
        } else if (key == "vsync" && (value == "0" || value == "1")) {
            read.vsync = value == "1";
        } else if (key == "display" && isDisplayIndex(value)) {
            read.display = std::stoi(value);
        } else {
            continue;  // a line of a later version, or damage: the rest still counts
        }
        any = true;
    }
    if (any) choices = read;
    return any;
}

bool rememberSetupChoices(const os::SetupChoices& choices, std::string& error) {
    const std::string path = setupMemoryPath();
    if (path.empty()) {
        error = "no configuration folder (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code code;
    // A failure here is not reported on its own; the write below then fails and says so.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), code);
    const std::vector<VideoMode>& modes = videoModes();
    // The mode is checked before anything is written, so a bad index leaves the old file as it
    // was.
    if (choices.modeIndex < 0 || size_t(choices.modeIndex) >= modes.size()) {
        error = "no such mode";
        return false;
    }
    // Written beside and renamed over, so a crash never leaves half a file.
    const std::string partial = path + ".new";
    {
        std::ofstream file(partial, std::ios::trunc);
        file << "mode " << modes[size_t(choices.modeIndex)].text << "\nwindowed "
             << (choices.windowed ? 1 : 0) << "\nvsync " << (choices.vsync ? 1 : 0) << "\ndisplay "
             << (choices.display >= 0 ? choices.display : 0) << "\n";
        if (!file.flush()) {
            error = partial + ": cannot be written";
            return false;
        }
    }
    // The old file is replaced only once the new one has been fully flushed.
    std::filesystem::rename(partial, path, code);
    if (code) {
        error = path + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace app
