#pragma once
// The data store over loose files: a loose demo's folder (demoFolder(); the current directory until the
// shell sets one). Every name is opened inside that folder and nowhere else.

#include "data/database.h"

namespace data {

class ZorDatabaseFilesystem : public ZorDatabase {
public:
    // Looks the unchanged name up, and measures the file at the unchanged name: neither applies the key
    // rule, so `scriptDir` plays no part.
    bool isCached(const std::string& name, const std::string& scriptDir = {}) const override;
    int32_t fileSize(const std::string& name, const std::string& scriptDir = {}) override;

    // The name relative to the current directory when it contains that directory's path, else prefixed
    // with `scriptDir`; then only the text after a first "..\" is kept, so a name and the same name
    // behind "..\" share one entry. No separator or case folding.
    std::string cacheKey(const std::string& name, const std::string& scriptDir = {}) const override;

protected:
    bool readBytes(const std::string& name, const std::string& key, std::unique_ptr<char[]>& storage,
                   const char*& bytes, int32_t& size, std::string& error) override;
};

}  // namespace data
