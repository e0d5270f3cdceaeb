#pragma once
// Change notices for a set of files (inotify). The folders holding them are watched rather than the
// files, because editors save by writing a new file and renaming it over the old one, which a watch on
// the old file would never report.

#include <set>
#include <string>
#include <vector>

namespace os {

class FileWatcher {
public:
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Starts reporting changes of `path`; false with the reason appended to `error`.
    bool watch(const std::string& path, std::string& error);
    // The watched files written or replaced since the last call (each once, in the order first seen);
    // never blocks.
    std::vector<std::string> changes();

private:
    int fd_ = -1;
    // Watch descriptor -> folder, and the watched files by their full path.
    std::vector<std::pair<int, std::string>> folders_;
    std::set<std::string> files_;
};

}  // namespace os
