/*
 * Writes demo files into one chosen folder without following links. The folder is opened once and
 * kept as a descriptor, and each part of a file's folder path is made and opened relative to the
 * part before. The bytes go into a fresh hidden file, which is renamed over the target only after
 * every byte is written and the file is closed. A reason set by refuse overrides everything else
 * and makes every later write and read fail. packageWriteFolder picks a package's folder from the
 * environment and the package's path.
 */
#include "data/write_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "data/demo_path.h"

namespace data {

namespace {

// write may take fewer bytes than asked, so the loop advances by what was written. An interrupted
// call is retried, and a call that writes nothing counts as a failure instead of looping forever.
bool writeAll(int fd, const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t done = write(fd, at, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        at += done;
        size -= size_t(done);
    }
    return true;
}

}  // namespace

std::string packageWriteFolder(const std::string& packagePath) {
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The base directory specification ignores relative values.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else if (home && home[0] == '/') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    std::error_code code;
    std::filesystem::path full = std::filesystem::weakly_canonical(packagePath, code);
    if (code) full = std::filesystem::absolute(packagePath, code);
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : full.string()) hash = (hash ^ c) * 1099511628211ull;
    std::string stem;
    // Characters other than letters, digits, '-', '_' and '.' become '_'; for /games/My Demo.pak
    // the stem is My_Demo.
    for (char c : std::filesystem::path(packagePath).stem().string())
        stem += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
    char suffix[16];
    // Folds the 64-bit hash into 32 bits, printed as '-' and eight hex digits after the stem.
    std::snprintf(suffix, sizeof suffix, "-%08x", unsigned(hash ^ (hash >> 32)));
    return base + "/demoplayer/" + (stem.empty() ? "demo" : stem) + suffix;
}

WriteFolder::~WriteFolder() {
    if (fd_ >= 0) close(fd_);
}

void WriteFolder::setFolder(const std::string& folder, std::function<void(const std::string&)> announce) {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    folder_ = folder;
    path_ = folder.empty() ? "the current directory" : folder;
    announce_ = std::move(announce);
    announced_ = false;
    refusal_.clear();
}

void WriteFolder::refuse(const std::string& why) {
    // setFolder clears refusal_ and resets path_, so both are set after it.
    setFolder({});
    refusal_ = why;
    path_ = "nowhere";
}

bool WriteFolder::openFolder(std::string& why) {
    if (!refusal_.empty()) {
        why = refusal_;
        return false;
    }
    // An empty folder_ stands for the current directory, which needs no opening; an already open
    // descriptor is reused.
    if (folder_.empty() || fd_ >= 0) return true;
    std::error_code code;
    // A failure here is not reported by itself: the open below then fails and gives the reason.
    std::filesystem::create_directories(folder_, code);
    fd_ = open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        why = "cannot make the folder " + folder_ + ": " + std::strerror(errno);
        return false;
    }
    if (!announced_ && announce_) announce_(folder_);
    announced_ = true;
    return true;
}

// The folder part of a write, made inside the write folder one part at a time; no part may be a link.
int WriteFolder::openSubfolder(const std::string& relativeFolder, std::string& why) {
    // Works on a duplicate so the loop can close each level's descriptor, the first one included,
    // without closing fd_. An empty relativeFolder returns that duplicate as it is.
    int current = fd_ >= 0 ? fcntl(fd_, F_DUPFD_CLOEXEC, 0) : open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (current < 0) why = std::string("cannot open the write folder: ") + std::strerror(errno);
    size_t start = 0;
    while (current >= 0 && start < relativeFolder.size()) {
        size_t slash = relativeFolder.find('/', start);
        if (slash == std::string::npos) slash = relativeFolder.size();
        const std::string part = relativeFolder.substr(start, slash - start);
        if (mkdirat(current, part.c_str(), 0755) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + relativeFolder.substr(0, slash) + ": " + std::strerror(errno);
            close(current);
            return -1;
        }
        const int next = openBeneath(current, part, O_PATH | O_DIRECTORY, 0, true);
        // errno is saved before close, which may change it.
        const int error = errno;
        close(current);
        if (next < 0) {
            why = relativeFolder.substr(0, slash) + ": " +
                  (error == ELOOP || error == ENOTDIR ? "refused: not a folder of its own (a link or a file)"
                                                      : openFailureReason(error));
            return -1;
        }
        current = next;
        start = slash + 1;
    }
    return current;
}

bool WriteFolder::writeFile(const std::string& name, const void* bytes, size_t size, std::string& why) {
    std::string relative;
    if (!demoRelativePath(name, relative, why) || !openFolder(why)) return false;
    const size_t slash = relative.rfind('/');
    const std::string leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const int folder = openSubfolder(slash == std::string::npos ? "" : relative.substr(0, slash), why);
    if (folder < 0) return false;

    // A name no other writer uses: this process's number and a count of its writes.
    std::string partial;
    int fd = -1;
    // Only a name collision is retried, with the next count, up to 16 times; any other error ends
    // the loop.
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        partial = "." + leaf + ".partial" + std::to_string(getpid()) + "-" + std::to_string(++partialCount_);
        fd = openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    bool ok = false;
    if (fd < 0) {
        why = std::string("cannot create the file: ") + std::strerror(errno);
    } else {
        ok = writeAll(fd, bytes, size);
        if (!ok) why = std::string("cannot write: ") + std::strerror(errno);
        // A failing close fails the write, since the data may not have reached the file; an
        // earlier write error keeps its own reason.
        if (close(fd) != 0 && ok) {
            ok = false;
            why = std::string("cannot write: ") + std::strerror(errno);
        }
        // The rename replaces the target's directory entry in one step, so the target name shows
        // either the old file or the whole new one.
        if (ok && renameat(folder, partial.c_str(), folder, leaf.c_str()) != 0) {
            ok = false;
            why = errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST
                      ? std::string("a folder of that name is in the way")
                      : std::string("cannot write: ") + std::strerror(errno);
        }
        // A failed write leaves no partial file behind.
        if (!ok) unlinkat(folder, partial.c_str(), 0);
    }
    close(folder);
    return ok;
}

bool WriteFolder::readFile(const std::string& name, std::vector<char>& bytes, std::string& why) {
    if (!refusal_.empty()) {
        why = "not found";
        return false;
    }
    DemoFolder folder;
    // When writes go to the current directory the DemoFolder is not opened here.
    if (!folder_.empty() && !folder.open(folder_, why)) {
        why = "not found";
        return false;
    }
    return folder.readFile(name, bytes, why);
}

}  // namespace data
