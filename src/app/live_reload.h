#pragma once
// Live reload of a loose demo: the scriplets of its scenes are watched, and a changed one is recompiled
// and swapped in at the current time. A version that does not compile leaves the previous one running;
// its message (file, row and column, the line with a caret) goes to the log and stays on screen until
// the file is fixed. Packages are never watched: what a package plays cannot change.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace data {
class DemoFolder;
}
namespace demo {
class Demo;
}
namespace os {
class FileWatcher;
}

namespace app {

class LiveReload {
public:
    // Watches the scriplet of every scene of `demo`, read from `folder` (both outlive this).
    LiveReload(demo::Demo& demo, const data::DemoFolder& folder);
    ~LiveReload();

    // Once per frame, before the demo renders: reloads the scenes whose scriplet changed since.
    void poll();
    // The current reload problems, one per file, each "file: message"; empty when all compiled.
    std::vector<std::string> problems() const;

private:
    void reloadFile(const std::string& path);

    struct WatchedFile {
        std::string name;                 // as the description names it, read through the folder
        std::vector<std::string> scenes;  // the scenes it is the scriplet of
    };

    demo::Demo& demo_;
    const data::DemoFolder& folder_;
    std::unique_ptr<os::FileWatcher> watcher_;
    std::map<std::string, WatchedFile> files_;     // absolute path -> the file
    std::map<std::string, std::string> problems_;  // absolute path -> message
};

}  // namespace app
