/*
 * Works out the demo's name and the default path of its whole-demo render from the command-line
 * target and the working folder. A target that is empty or contains ".dat" is a package named
 * after its file; anything else is a loose description named after its folder. The output goes in
 * the working folder, or one level above the demo's folder when the working folder is that folder
 * or lies inside it.
 */
#include "app/default_render_target.h"

#include <filesystem>

namespace app {
namespace {

namespace fs = std::filesystem;

// Any occurrence of ".dat" counts, not only a suffix, so "a.dat.bak" is a package too.
bool isPackage(const std::string& target) {
    return target.empty() || target.find(".dat") != std::string::npos;
}

// The folder of a loose description, absolute and without "." or ".." parts.
fs::path descriptionFolder(const std::string& target, const std::string& workingFolder) {
    // Backslashes become slashes so std::filesystem splits "fx\main.demo" into a folder and a
    // name; an absolute target replaces the working folder when joined.
    std::string path = target;
    for (char& c : path)
        if (c == '\\') c = '/';
    return (fs::path(workingFolder) / path).lexically_normal().parent_path();
}

bool isInside(const fs::path& folder, const fs::path& outer) {
    // "/w/intro" against "/w/intro" gives ".", so an equal folder counts as inside; against
    // "/w/other" it gives "../intro", and paths with no common root give an empty result, so both
    // count as outside.
    const fs::path relative = folder.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::string demoName(const std::string& target, const std::string& workingFolder) {
    if (isPackage(target)) {
        const std::string stem = fs::path(target.empty() ? "demo.dat" : target).stem().string();
        // An empty stem falls back to "demo".
        return stem.empty() ? "demo" : stem;
    }
    const std::string name = descriptionFolder(target, workingFolder).filename().string();
    return name.empty() ? "demo" : name;
}

std::string defaultRenderTarget(const std::string& target, const std::string& workingFolder, bool video) {
    const fs::path working = fs::path(workingFolder).lexically_normal();
    fs::path folder = working;
    if (!isPackage(target)) {
        // Example: working "/w/intro", target "main.demo" gives demo folder "/w/intro", which
        // contains the working folder, so the output is "/w/intro.mp4" rather than a file inside
        // the demo.
        const fs::path demoFolder = descriptionFolder(target, workingFolder);
        if (isInside(working, demoFolder)) folder = demoFolder.parent_path();
    }
    const std::string name = demoName(target, workingFolder);
    return (folder / (video ? name + ".mp4" : name + "-frames")).string();
}

}  // namespace app
