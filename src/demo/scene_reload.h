#pragma once
// Swapping a scene's scriplet for a new version while the demo plays (live reload of loose demos).

#include <string>

namespace demo {

class Demo;

// Compiles `source` as the new scriplet of scene `sceneName`. The new module takes over the old one's
// extern values (the description's settings and what the scene set since), and the scene's init runs
// at once at the current time (begin, while it plays, on the next frame). When it does not compile, or
// its global initialisers or init ask for a texture, mesh or music that does not load, the old version
// keeps running and nothing changes; false with the compiler's message (naming `fileName`, the scriplet
// as the author knows it, and its own lines) or the loader's (the file and why) in `error`.
bool reloadScene(Demo& demo, const std::string& sceneName, const std::string& source, std::string& error,
                 const std::string& fileName = {});

}  // namespace demo
