#pragma once
// Swapping a scene's scriplet for a new version while the demo plays (live reload of loose demos).

#include <string>

namespace demo {

class Demo;

// Compiles `source` as the new scriplet of scene `sceneName`. On success the new module takes over the
// old one's extern values (the description's settings and what the scene set since), and the scene's
// init (and begin, while it plays) run again on the next frame at the current time. On failure the old
// version keeps running and nothing changes; false with the compiler's message in `error`, which names
// `fileName` (the scriplet as the author knows it) and its own lines.
bool reloadScene(Demo& demo, const std::string& sceneName, const std::string& source, std::string& error,
                 const std::string& fileName = {});

}  // namespace demo
