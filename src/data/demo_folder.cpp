#include "data/demo_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "data/demo_path.h"
#include "data/printable_text.h"

namespace data {

namespace {

// Kernels before openat2 (5.6): walk the path one part at a time and follow no link at all, which is
// stricter than the kernel's own rule but never looser.
int openWithoutLinks(int dirFd, const std::string& relative, int flags, unsigned mode) {
    int current = dirFd;
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        const std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        int next = slash == std::string::npos
                       ? openat(current, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                       : openat(current, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int saved = errno;
        if (current != dirFd) close(current);
        errno = saved;
        if (next < 0 || slash == std::string::npos) return next;
        current = next;
        start = slash + 1;
    }
}

// The entry of the folder `dirFd` whose name is `part` but for its capitals: the first in byte order
// when several are, so the choice is the same every time. Empty when none is.
std::string entryIgnoringCase(int dirFd, const std::string& part) {
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return {};
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return {};
    }
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (strcasecmp(name.c_str(), part.c_str()) == 0 && (found.empty() || name < found)) found = name;
    }
    closedir(dir);
    return found;
}

// `relative` with each part spelt as the folder holds it, where only the capitals differ: demos made
// on Windows, whose file names ignore case, often name "Scenes\Intro.as" for scenes/intro.as. False when
// some part has no such entry. Each folder is opened beneath `dirFd` without following links, so the
// search never leaves the demo; the caller opens the result the usual way.
bool spellAsOnDisk(int dirFd, const std::string& relative, std::string& resolved) {
    resolved.clear();
    size_t start = 0;
    for (;;) {
        const size_t slash = relative.find('/', start);
        const std::string part =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const int folder = !resolved.empty()   ? openBeneath(dirFd, resolved, O_RDONLY | O_DIRECTORY, 0, true)
                           : dirFd == AT_FDCWD ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                               : fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
        if (folder < 0) return false;
        const std::string spelt = entryIgnoringCase(folder, part);
        close(folder);
        if (spelt.empty()) return false;
        resolved += (resolved.empty() ? "" : "/") + spelt;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

int openBeneath(int dirFd, const std::string& relative, int flags, unsigned mode, bool noLinks) {
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (noLinks ? RESOLVE_NO_SYMLINKS : 0);
    const long fd = syscall(SYS_openat2, dirFd, relative.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) return openWithoutLinks(dirFd, relative, flags, mode);
    return int(fd);
}

std::string openFailureReason(int error) {
    switch (error) {
        case ENOENT:
            return "not found";
        case EXDEV:
            return "refused: a symbolic link leads out of the demo";
        case ELOOP:
            return "refused: a symbolic link";
        case ENOTDIR:
            return "not found (a part of the path is not a folder)";
        default:
            return std::strerror(error);
    }
}

DemoFolder::~DemoFolder() {
    if (fd_ >= 0) close(fd_);
}

bool DemoFolder::open(const std::string& folder, std::string& why) {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    path_ = folder;
    return true;
}

int DemoFolder::openForReading(const std::string& name, std::string& why) const {
    std::string relative;
    if (!demoRelativePath(name, relative, why)) return -1;
    // Non-blocking, so that a pipe planted under a file's name cannot stall the player; only regular
    // files are read.
    const int root = fd_ >= 0 ? fd_ : AT_FDCWD;
    int fd = openBeneath(root, relative, O_RDONLY | O_NONBLOCK, 0, false);
    if (fd < 0 && errno == ENOENT) {
        std::string spelt;
        if (spellAsOnDisk(root, relative, spelt)) {
            fd = openBeneath(root, spelt, O_RDONLY | O_NONBLOCK, 0, false);
            if (fd >= 0) noteOtherCapitals(name, spelt);
        } else {
            errno = ENOENT;  // the name as given is what was not found
        }
    }
    if (fd < 0) {
        why = openFailureReason(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        close(fd);
        return -1;
    }
    return fd;
}

void DemoFolder::noteOtherCapitals(const std::string& name, const std::string& spelt) const {
    if (!otherCapitalsNoted_.insert(name).second) return;
    std::printf("FILES: [%s] read as %s; packed, the demo finds only the name as the file has it\n",
                printableName(name).c_str(), printableName(spelt).c_str());
    std::fflush(stdout);
}

bool DemoFolder::readFile(const std::string& name, std::vector<char>& bytes, std::string& why) const {
    const int fd = openForReading(name, why);
    if (fd < 0) return false;
    struct stat info {};
    fstat(fd, &info);
    bool ok = false;
    if (info.st_size == 0) {
        why = "empty";
    } else if (info.st_size > INT32_MAX) {
        why = "larger than 2 GB";
    } else {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += size_t(got);
        }
        ok = done == bytes.size();
        if (!ok) why = done == 0 ? std::string(std::strerror(errno)) : "shorter than its size";
    }
    close(fd);
    if (!ok) bytes.clear();
    return ok;
}

bool DemoFolder::hostPath(const std::string& name, std::string& path, std::string& why) const {
    std::string relative;
    if (!demoRelativePath(name, relative, why)) return false;
    // The file that reading the name finds, when only its capitals differ from the name.
    const int root = fd_ >= 0 ? fd_ : AT_FDCWD;
    struct stat info {};
    std::string spelt;
    if (fstatat(root, relative.c_str(), &info, 0) != 0 && errno == ENOENT &&
        spellAsOnDisk(root, relative, spelt))
        relative = spelt;
    path = fd_ >= 0 ? path_ + "/" + relative : relative;
    return true;
}

int64_t DemoFolder::fileSize(const std::string& name) const {
    std::string why;
    const int fd = openForReading(name, why);
    if (fd < 0) return 0;
    struct stat info {};
    const int64_t size = fstat(fd, &info) == 0 ? int64_t(info.st_size) : 0;
    close(fd);
    return size;
}

}  // namespace data
