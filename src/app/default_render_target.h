#pragma once
// Where `--headless` without `--render` puts the whole-demo render: a video named after the demo when
// ffmpeg can write one, else a folder of frames, in the working folder, unless the working folder is
// the demo's own (or inside it): a render never writes into the demo it plays, so it then goes beside
// the demo's folder.

#include <string>

namespace app {

// The demo's name: a package's file name without ".dat" ("demo" when none is given), or a loose
// description's folder name.
std::string demoName(const std::string& target, const std::string& workingFolder);

// The output path for `target` played from `workingFolder` (absolute).
std::string defaultRenderTarget(const std::string& target, const std::string& workingFolder, bool video);

}  // namespace app
