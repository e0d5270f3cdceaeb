#pragma once
// The one folder a demo's scripts write into: a loose demo's own folder, or for a package a folder of
// its own in the user's data directory (package_write_folder.h). Nothing else is ever written.
//
// A write never follows a symbolic link and never opens an existing file: the bytes go into a new file
// beside the target, which then takes the target's name (a rename replaces the directory entry, so a
// link planted under that name, or a second hard link to the old file, is never written through).
// Folders a name asks for are made inside the write folder, refusing any link on the way.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/demo_folder.h"

namespace data {

class WriteFolder {
public:
    WriteFolder() = default;
    ~WriteFolder();
    WriteFolder(const WriteFolder&) = delete;
    WriteFolder& operator=(const WriteFolder&) = delete;

    // Writes go below `folder` from now on; it is made, with its parents, at the first write, and
    // `announce` is told its path then, once. Without a folder, writes go below the current directory.
    void setFolder(const std::string& folder, std::function<void(const std::string& folder)> announce = {});
    // No write succeeds from now on; each says `why`.
    void refuse(const std::string& why);
    const std::string& path() const { return path_; }
    bool hasFolder() const { return !folder_.empty(); }

    // Writes `size` bytes as the file `name` (a demo's name: '\' separates folders). False with the
    // reason in `why`: a refused name, a link in the way, a full disk...
    bool writeFile(const std::string& name, const void* bytes, size_t size, std::string& why);
    // Reads back a file written here (a demo reads its own results before the files it shipped with).
    bool readFile(const std::string& name, std::vector<char>& bytes, std::string& why);

private:
    bool openFolder(std::string& why);
    int openSubfolder(const std::string& relativeFolder, std::string& why);

    std::string folder_;
    std::string path_ = "the current directory";
    std::function<void(const std::string&)> announce_;
    std::string refusal_;
    int fd_ = -1;
    bool announced_ = false;
    uint64_t partialCount_ = 0;
};

// Where the scripts of the package at `packagePath` write: a folder of that package's own below the
// user's data directory ($XDG_DATA_HOME, else ~/.local/share), named after the package and a hash of
// its full path, so two packages never share one. Empty when the environment names no data directory.
std::string packageWriteFolder(const std::string& packagePath);

}  // namespace data
