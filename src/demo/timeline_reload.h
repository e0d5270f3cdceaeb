#pragma once
// Loading a demo's description again while it plays (live reload of loose demos): a changed main
// description or include gives a new timeline at the current time.

#include <set>
#include <string>

namespace demo {

class Demo;

// Loads the description `fileName` (and its includes and scriplets, read again from their files) as
// `demo`'s new timeline: layers, scenes, time tags, sequences, lights and PRT pool. The new scenes are
// compiled and their init runs (before the new timeline takes over); the demo time is the host's and does
// not move. When the description does not load, a scriplet it names is missing or does not compile, or
// a scene's init asks for a texture, mesh or music that does not load, `demo` keeps playing exactly as
// before (its scenes keep their running modules); false with every message in `error`, each naming its
// file (where the demo's folder puts it) and line. `includesRead` gets the includes the new description
// named, loaded or not, so that a watcher sees a fix to a broken one.
bool reloadTimeline(Demo& demo, const std::string& fileName, std::string& error,
                    std::set<std::string>* includesRead = nullptr);

}  // namespace demo
