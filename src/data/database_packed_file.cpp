#include "data/database_packed_file.h"

#include <zlib.h>

#include <climits>
#include <cstdio>

#include "data/packed_format.h"

namespace data {

bool ZorDatabasePackedFile::open(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return false;
    char magic[4];
    const int got = gzread(file, magic, sizeof magic);
    gzclose(file);
    if (got != int(sizeof magic) || data::packed::readLE32(magic) != data::packed::kMagic) return false;
    path_ = path;
    return true;
}

std::string ZorDatabasePackedFile::cacheKey(const std::string& name, const std::string& scriptDir) const {
    std::string key;
    if (name.rfind("..\\", 0) == 0 || name.rfind("../", 0) == 0) {
        key = name.substr(3);
    } else if (size_t up = name.find(".."); up != std::string::npos) {
        key = up + 3 <= name.size() ? name.substr(up + 3) : std::string();
    } else {
        key = scriptDir + name;
    }
    for (char& c : key)
        if (c == '/') c = '\\';
    return key;
}

bool ZorDatabasePackedFile::isCached(const std::string& name, const std::string& scriptDir) const {
    return findEntry(cacheKey(name, scriptDir)) != nullptr;
}

int32_t ZorDatabasePackedFile::fileSize(const std::string& name, const std::string& scriptDir) {
    const CacheEntry* entry = findEntry(cacheKey(name, scriptDir));
    return entry ? entry->size : 0;
}

const data::packed::Archive& ZorDatabasePackedFile::archive() {
    if (!loaded_) {
        loaded_ = true;
        if (path_.empty()) {
            problems_.push_back("no package opened");
        } else {
            archive_.readFile(path_, problems_);
        }
        if (!quiet_)
            for (const std::string& problem : problems_)
                std::printf("PACKAGE: [%s] %s\n", path_.c_str(), problem.c_str());
    }
    return archive_;
}

bool ZorDatabasePackedFile::readBytes(const std::string&, const std::string& key, std::unique_ptr<char[]>&,
                                      const char*& bytes, int32_t& size, std::string& error) {
    if (key.empty()) return false;
    const data::packed::Entry* entry = archive().find(key);
    if (!entry || entry->bytes.size() > size_t(INT32_MAX)) {
        error += key;
        return false;
    }
    bytes = entry->bytes.data();
    size = int32_t(entry->bytes.size());
    return true;
}

}  // namespace data
