#pragma once
// Live reload of a loose demo: the scriplets of its scenes are watched, and a changed one is recompiled
// and swapped in at the current time. A version that does not compile leaves the previous one running;
// its message (file, row and column, the line with a caret) goes to the log and stays on screen until
// the file is fixed. Packages are never watched: what a package plays cannot change.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace demo {
class Demo;
}
namespace os {
class FileWatcher;
}

namespace app {

class LiveReload {
public:
    // Watches the scriplet of every scene of `demo` (which outlives this).
    explicit LiveReload(demo::Demo& demo);
    ~LiveReload();

    // Once per frame, before the demo renders: reloads the scenes whose scriplet changed since.
    void poll();
    // The current reload problems, one per file, each "file: message"; empty when all compiled.
    std::vector<std::string> problems() const;

private:
    void reloadFile(const std::string& path);

    demo::Demo& demo_;
    std::unique_ptr<os::FileWatcher> watcher_;
    std::map<std::string, std::vector<std::string>> scenesOfFile_;  // absolute path -> scene names
    std::map<std::string, std::string> problems_;                   // absolute path -> message
};

}  // namespace app
