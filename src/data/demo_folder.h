#pragma once
// A folder of the file system that a demo's files are read from: a loose demo's own folder, or the
// folder a package lies in. Names resolve strictly inside it: a name is first made relative
// (demoRelativePath), then opened beneath the folder by the kernel, so that neither ".." nor a
// symbolic link that points elsewhere reaches a file outside. Links that stay inside are followed.
//
// Without a folder of its own, a DemoFolder reads below the current directory as it is at each use.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace data {

class DemoFolder {
public:
    DemoFolder() = default;
    ~DemoFolder();
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;

    // Reads below `folder` from now on; false with the reason in `why` when it cannot be opened as a
    // folder (the previous folder stays).
    bool open(const std::string& folder, std::string& why);
    // The folder as given to `open`, for messages; "the current directory" before that.
    const std::string& path() const { return path_; }

    // Opens the file `name` for reading; -1 with the reason in `why` (not found, refused, not a regular
    // file...). The caller closes the descriptor.
    int openForReading(const std::string& name, std::string& why) const;
    // The whole file. An empty file is refused as "empty": nothing a demo reads is empty on purpose.
    bool readFile(const std::string& name, std::vector<char>& bytes, std::string& why) const;
    // Byte count of the file, 0 when it cannot be read.
    int64_t fileSize(const std::string& name) const;
    // Where the file `name` lies on the host, for watching it for changes (reading it goes through
    // openForReading or readFile, which keep to the folder); false with the reason for a name that
    // leaves the folder.
    bool hostPath(const std::string& name, std::string& path, std::string& why) const;

private:
    // Says once per name that it was read under other capitals: a package finds only exact names.
    void noteOtherCapitals(const std::string& name, const std::string& spelt) const;

    int fd_ = -1;  // -1: the current directory
    std::string path_ = "the current directory";
    mutable std::set<std::string> otherCapitalsNoted_;
};

// Opens `relative` (already checked by demoRelativePath) beneath the folder `dirFd` with `flags`;
// with `noLinks`, no symbolic link is followed on the way, else only links that stay beneath it are.
// -1 with errno set as the kernel left it (EXDEV: a link or ".." leads out; ELOOP: a link met with
// `noLinks`).
int openBeneath(int dirFd, const std::string& relative, int flags, unsigned mode, bool noLinks);

// The reason for a failed openBeneath, in the words messages use.
std::string openFailureReason(int error);

}  // namespace data
