#pragma once
// The command line: `demoplayer [PACKAGE.dat | DESCRIPTION] [options]`. Options live in one table (name,
// argument names, help, what they set), so a subsystem adds its option with one row.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    std::string target;  // the package or description argument; empty: "demo.dat"
    std::string mode = "1024x768";
    bool modeGiven = false;
    bool windowed = false;
    bool vsync = true;
    bool noDialog = false;
    bool headless = false;
    // Offline rendering: frames into `renderOut` (a folder, or a video for .mp4 / .mkv).
    std::string renderOut;
    double fps = 30.0;
    double from = 0.0;
    std::optional<double> to;  // none: the whole demo
    // The frame size of offline renders and screenshots, free of the setup list (0: the mode's size).
    int sizeWidth = 0, sizeHeight = 0;
    bool fpsGiven = false, fromGiven = false;
    // One frame at `screenshotTime` into `screenshotOut`.
    std::string screenshotOut;
    double screenshotTime = 0.0;
    bool help = false;
    bool version = false;
    // Authoring: list the script API; validate a demo without playing it; start playback later.
    bool dumpApi = false;
    bool check = false;
    double start = 0.0;
    // A script call running longer than this is stopped; 0 turns the watchdog off.
    double scriptTimeout = 10.0;
    // What scripts' strings and arrays may hold together, in megabytes.
    int64_t scriptMemoryMegabytes = 512;
    // Loose demos are watched and changed scriplets swapped in while playing, unless this is set.
    bool noReload = false;

    bool offline() const { return !renderOut.empty() || !screenshotOut.empty(); }
};

struct OptionRow {
    const char* name;                    // "--mode"
    std::vector<const char*> arguments;  // argument names shown by --help; empty for a switch
    const char* help;
    // Applies the option; false with one line in `error` for a bad argument.
    std::function<bool(Options&, const std::vector<std::string>& values, std::string& error)> apply;
};

const std::vector<OptionRow>& optionTable();

// Parses `args` (without the program name). False with one line in `error` for a bad command line.
bool parseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error);

std::string usageText();

}  // namespace app
