/*
 * Serves a demo from a gzip-compressed package. open only checks the magic number at the front;
 * the archive itself is read on the first lookup. Keys drop a leading "..\" or "../" (or
 * everything up to a ".." elsewhere) and use backslashes, so one file named in different ways
 * shares a cache entry. Lookups and sizes go through that same key. Reads refuse absolute names
 * and keys that still climb out, then hand out a view of the archive's bytes.
 */
#include "data/database_packed_file.h"

#include <zlib.h>

#include <cctype>
#include <climits>
#include <cstdio>

#include "data/packed_format.h"
#include "data/printable_text.h"

namespace data {

bool ZorDatabasePackedFile::open(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return false;
    char magic[4];
    const int got = gzread(file, magic, sizeof magic);
    gzclose(file);
    // A short read or a wrong magic leaves `path_` empty, so a later archive() records that no
    // package was opened.
    if (got != int(sizeof magic) || data::packed::readLE32(magic) != data::packed::kMagic) return false;
    path_ = path;
    return true;
}

std::string ZorDatabasePackedFile::cacheKey(const std::string& name, const std::string& scriptDir) const {
    std::string key;
    if (name.rfind("..\\", 0) == 0 || name.rfind("../", 0) == 0) {
        key = name.substr(3);
    } else if (size_t up = name.find(".."); up != std::string::npos) {
        // Example: "a..\b.png" becomes "b.png". A name ending in ".." or "..x" becomes empty,
        // which readBytes then refuses.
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
    // The size is known only once the file sits in the cache; an uncached file reports 0 even when
    // the package holds it.
    return entry ? entry->size : 0;
}

const data::packed::Archive& ZorDatabasePackedFile::archive() {
    // The archive is read once, on first need. A failed read is not tried again, and its problems
    // are printed only that once unless `quiet_` is set.
    if (!loaded_) {
        loaded_ = true;
        if (path_.empty()) {
            problems_.push_back("no package opened");
        } else {
            archive_.readFile(path_, problems_);
        }
        if (!quiet_)
            for (const std::string& problem : problems_)
                std::printf("PACKAGE: [%s] %s\n", printableName(path_).c_str(), problem.c_str());
    }
    return archive_;
}

namespace {

bool isAbsolute(const std::string& name) {
    return !name.empty() &&
           (name[0] == '/' || name[0] == '\\' ||
            (name.size() > 1 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))));
}

// A ".." part the key rule left in place names nothing inside the package.
bool stepsOut(const std::string& key) {
    // Example: "a\..\b" has the part ".." and is refused, while "a..b" and "..." are not.
    for (size_t start = 0; start <= key.size();) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos) end = key.size();
        if (key.compare(start, end - start, "..") == 0 && end - start == 2) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool ZorDatabasePackedFile::readBytes(const std::string& name, const std::string& key,
                                      std::unique_ptr<char[]>&, const char*& bytes, int32_t& size,
                                      std::string& error) {
    // An empty key (see cacheKey) fails without adding a message.
    if (key.empty()) return false;
    if (isAbsolute(name)) {
        error += name + " (refused: an absolute path, outside the demo)";
        return false;
    }
    if (stepsOut(key)) {
        error += name + " (refused: \"..\" leads out of the package)";
        return false;
    }
    const data::packed::Entry* entry = archive().find(key);
    if (!entry) {
        const auto& entries = archive().entries();
        auto known = entries.find(key);
        // find gives null for an entry that is listed but unusable, so the entries map tells a
        // missing file apart from an empty or damaged one.
        error += key + (known == entries.end()          ? " (not in the package)"
                        : known->second.storedSize == 0 ? " (empty)"
                                                        : " (damaged in the package)");
        return false;
    }
    if (entry->bytes.size() > size_t(INT32_MAX)) {
        error += key + " (larger than 2 GB)";
        return false;
    }
    // No copy is made: the view points into `archive_`, which lives as long as the store, so
    // `storage` stays empty.
    bytes = entry->bytes.data();
    size = int32_t(entry->bytes.size());
    return true;
}

}  // namespace data
