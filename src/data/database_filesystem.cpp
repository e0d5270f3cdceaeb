#include "data/database_filesystem.h"

#include <unistd.h>

#include <climits>
#include <cstdio>

namespace data {

namespace {
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForReading(const std::string& name) {
    return File(std::fopen(ZorDatabaseFilesystem::hostPath(name).c_str(), "rb"));
}

// Size of an open file, -1 when it cannot be told.
long sizeOf(FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(f);
    if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
    return size;
}
}  // namespace

std::string ZorDatabaseFilesystem::hostPath(const std::string& name) {
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string ZorDatabaseFilesystem::cacheKey(const std::string& name, const std::string& scriptDir) const {
    std::string key = name;
    char cwd[2048];
    const size_t at = getcwd(cwd, sizeof cwd) ? key.find(cwd) : std::string::npos;
    if (at != std::string::npos) {
        key = key.substr(at + std::string(cwd).size()) + scriptDir;
    } else if (key.compare(0, scriptDir.size(), scriptDir) != 0) {
        key = scriptDir + key;
    }
    if (size_t up = key.find("..\\"); up != std::string::npos) key = key.substr(up + 3);
    return key;
}

bool ZorDatabaseFilesystem::isCached(const std::string& name, const std::string&) const {
    return findEntry(name) != nullptr;
}

int32_t ZorDatabaseFilesystem::fileSize(const std::string& name, const std::string&) {
    if (name.empty()) return 0;
    File f = openForReading(name);
    if (!f) return 0;
    long size = sizeOf(f.get());
    return size > 0 && size <= INT32_MAX ? int32_t(size) : 0;
}

bool ZorDatabaseFilesystem::readBytes(const std::string& name, const std::string& key,
                                      std::unique_ptr<char[]>& storage, const char*& bytes, int32_t& size,
                                      std::string& error) {
    if (name.empty()) return false;
    File f = openForReading(name);
    if (!f) {
        error += key;
        return false;
    }
    long length = sizeOf(f.get());
    if (length <= 0 || length > INT32_MAX) {
        // Empty, unseekable (a directory) or too large for the engine's 32-bit sizes.
        error += key;
        return false;
    }
    storage.reset(new char[length]);
    if (std::fread(storage.get(), 1, length, f.get()) != size_t(length)) {
        error += key;
        return false;
    }
    bytes = storage.get();
    size = int32_t(length);
    return true;
}

}  // namespace data
