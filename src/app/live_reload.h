#pragma once
// Live reload of a loose demo: the files it loaded are watched, and a changed one is loaded again while
// the demo plays. The description or an include gives a new timeline at the current time (every scene
// compiled again from its file); a scriplet is recompiled and its scenes swapped in at the current time;
// a texture, effect (or a file it #includes) or mesh is loaded again through the data store into the
// handles that hold it, so every script and render block sees the new object. A version that does not
// compile or load leaves the previous one in place; its message (file and reason: row and column with a
// caret for scriplets, the line for descriptions, the compiler's lines for effects) goes to the log and
// stays on screen until the file is fixed. Packages are never watched: what a package plays cannot
// change.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace data {
class DemoFolder;
class ZorDatabase;
}  // namespace data
namespace demo {
class Demo;
}
namespace os {
class FileWatcher;
}

namespace app {

class LiveReload {
public:
    // Watches the files of `demo` (loaded from the description `description`) and of the resources
    // `store` loads for it, read from the store's demo folder (all outlive this).
    LiveReload(demo::Demo& demo, data::ZorDatabase& store, const std::string& description);
    ~LiveReload();

    // Once per frame, before the demo renders: reloads what changed since.
    void poll();
    // The current reload problems, one per file, each "file: message"; empty when all loaded.
    std::vector<std::string> problems() const;

private:
    // The absolute host path of the demo's file `name`, watched from now on; empty when it cannot be.
    std::string watch(const std::string& name);
    void watchScriplets();
    void watchDescriptions(const std::set<std::string>& includes);
    // Looks at the store's resources again when it gained or lost some since the last look.
    void watchResources();
    bool reloadTimeline(const std::string& path);  // true when the new timeline took over
    void reloadScriplet(const std::string& path);
    void reloadResources(const std::string& path);
    // Records the outcome of reloading the file at `path` after a change of `changed`.
    void report(const std::string& path, const std::string& changed, const std::string& error);

    struct WatchedScriplet {
        std::string name;                 // as the description names it, read through the folder
        std::vector<std::string> scenes;  // the scenes it is the scriplet of
    };
    struct WatchedResource {
        std::string key;       // its cache key in the store
        std::string mainPath;  // the host path of the file it was loaded as (where its problems go)
    };

    demo::Demo& demo_;
    data::ZorDatabase& store_;
    const data::DemoFolder& folder_;
    std::string description_;
    std::unique_ptr<os::FileWatcher> watcher_;
    std::set<std::string> watched_;                     // absolute paths
    std::set<std::string> descriptions_;                // absolute paths of the description and its includes
    std::map<std::string, WatchedScriplet> scriplets_;  // absolute path -> the scriplet
    std::map<std::string, std::vector<WatchedResource>> resources_;  // absolute path -> what it feeds
    uint64_t storeChanges_ = ~uint64_t(0);                           // the store's count at the last look
    std::map<std::string, std::string> problems_;                    // absolute path -> message
};

}  // namespace app
