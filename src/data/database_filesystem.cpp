/*
 * Implements the loose-file store. Keys are built from names relative to the working directory or
 * to the scriplet's folder. Lookups and sizes use the name unchanged. Reads copy the file from the
 * demo folder into a buffer the store owns while the handler runs.
 */
#include "data/database_filesystem.h"

#include <unistd.h>

#include <climits>

namespace data {

std::string ZorDatabaseFilesystem::cacheKey(const std::string& name, const std::string& scriptDir) const {
    std::string key = name;
    char cwd[2048];
    const size_t at = getcwd(cwd, sizeof cwd) ? key.find(cwd) : std::string::npos;
    if (at != std::string::npos) {
        key = key.substr(at + std::string(cwd).size()) + scriptDir;
    } else if (key.compare(0, scriptDir.size(), scriptDir) != 0) {
        key = scriptDir + key;
    }
    // Example: "scripts\..\tex\a.png" becomes "tex\a.png". Only the first "..\" counts, and
    // everything before it is dropped.
    if (size_t up = key.find("..\\"); up != std::string::npos) key = key.substr(up + 3);
    return key;
}

bool ZorDatabaseFilesystem::isCached(const std::string& name, const std::string&) const {
    return findEntry(name) != nullptr;
}

int32_t ZorDatabaseFilesystem::fileSize(const std::string& name, const std::string&) {
    const int64_t size = demoFolder().fileSize(name);
    // Sizes that are not positive, and sizes above INT32_MAX, both read as 0.
    return size > 0 && size <= INT32_MAX ? int32_t(size) : 0;
}

bool ZorDatabaseFilesystem::readBytes(const std::string& name, const std::string&,
                                      std::unique_ptr<char[]>& storage, const char*& bytes, int32_t& size,
                                      std::string& error) {
    if (name.empty()) return false;
    std::vector<char> contents;
    std::string why;
    // The name as written, not the key: the key only decides what is shared, the name is what is
    // opened (and what the message must show).
    if (!demoFolder().readFile(name, contents, why)) {
        error += name + " (" + why + ")";
        return false;
    }
    // The bytes are copied out because `contents` dies on return, while `storage` must keep them
    // alive until the handler has run.
    storage.reset(new char[contents.size()]);
    std::copy(contents.begin(), contents.end(), storage.get());
    bytes = storage.get();
    size = int32_t(contents.size());
    return true;
}

}  // namespace data
