/*
 * Watches files through one nonblocking inotify descriptor. watch puts a watch on each file's
 * folder for close-after-write and moved-in events and stores the file's normalized absolute path.
 * changes drains every pending event, builds folder + "/" + name for each one, and keeps the paths
 * that were registered, each once.
 */
#include "platform/os/file_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace os {

FileWatcher::FileWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatcher::~FileWatcher() {
    if (fd_ >= 0) close(fd_);
}

bool FileWatcher::watch(const std::string& path, std::string& error) {
    if (fd_ < 0) {
        error += "cannot watch files: " + std::string(std::strerror(errno));
        return false;
    }
    std::error_code code;
    // Normalizing here makes the stored path match the folder + "/" + name string that changes
    // builds.
    const std::filesystem::path absolute = std::filesystem::absolute(path, code).lexically_normal();
    const std::string folder = absolute.parent_path().string();
    const int descriptor = inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    if (descriptor < 0) {
        error += folder + ": cannot watch (" + std::strerror(errno) + ")";
        return false;
    }
    // inotify returns the same descriptor when a folder is watched again, so a second file in one
    // folder adds no second entry.
    if (std::none_of(folders_.begin(), folders_.end(), [&](const auto& f) { return f.first == descriptor; }))
        folders_.emplace_back(descriptor, folder);
    files_.insert(absolute.string());
    return true;
}

std::vector<std::string> FileWatcher::changes() {
    std::vector<std::string> changed;
    if (fd_ < 0) return changed;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        // The descriptor is nonblocking: once the queue is drained, read fails and the loop ends
        // instead of waiting.
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by len bytes of name, so the next record
            // starts that far on.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Records without a name concern the folder itself, not a file in it.
            if (event->len == 0) continue;
            const auto folder = std::find_if(folders_.begin(), folders_.end(),
                                             [&](const auto& f) { return f.first == event->wd; });
            if (folder == folders_.end()) continue;
            const std::string path = folder->second + "/" + event->name;
            if (files_.count(path) && std::find(changed.begin(), changed.end(), path) == changed.end())
                changed.push_back(path);
        }
    }
    return changed;
}

}  // namespace os
