#pragma once
// Scratch directories and files for data-layer tests.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

// A fresh directory under the system's temp folder, removed with everything in it at the end. A death
// test's child may end the process (exit) with the directory still alive: the directories a process made
// and still holds go when that process exits. Those a forked child inherited belong to its parent and stay.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dp-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
        live().push_back({path_, getpid()});
        static const bool registered = std::atexit(removeLeftovers) == 0;
        (void)registered;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        auto& dirs = live();
        for (auto it = dirs.begin(); it != dirs.end(); ++it)
            if (it->path == path_) {
                dirs.erase(it);
                break;
            }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

private:
    struct Live {
        std::filesystem::path path;
        pid_t owner;
    };
    static std::vector<Live>& live() {
        static std::vector<Live> dirs;
        return dirs;
    }
    static void removeLeftovers() {
        for (const Live& dir : live()) {
            std::error_code ec;
            if (dir.owner == getpid()) std::filesystem::remove_all(dir.path, ec);
        }
    }

    std::filesystem::path path_;
};

// Makes `dir` the current directory for the guard's lifetime.
class CurrentDir {
public:
    explicit CurrentDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~CurrentDir() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test
