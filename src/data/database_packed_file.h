#pragma once
// The data store over a packed data file ("demo.dat"). Opening only checks the magic; the first lookup
// reads the whole package into memory, and every load after that is served from memory.

#include <memory>
#include <vector>

#include "data/database.h"
#include "data/packed_archive.h"

namespace data {

class ZorDatabasePackedFile : public ZorDatabase {
public:
    // Remembers `path` when its first bytes are a package's magic.
    bool open(const std::string& path);

    bool isCached(const std::string& name, const std::string& scriptDir = {}) const override;
    // The size of an entry already loaded through `loadResource`, else 0.
    int32_t fileSize(const std::string& name, const std::string& scriptDir = {}) override;

    // "..\" or "../" at the start is dropped; else the text 3 characters after a first ".." is kept; else
    // the name is prefixed with `scriptDir`. Then every '/' becomes '\', the package's separator.
    std::string cacheKey(const std::string& name, const std::string& scriptDir = {}) const override;

    // The package contents, read on first use. Problems met while reading are printed once.
    const data::packed::Archive& archive();
    const std::vector<std::string>& problems() const { return problems_; }
    const std::string& path() const { return path_; }
    // Keeps reading problems off the standard output (tools report them their own way).
    void setQuiet(bool quiet) { quiet_ = quiet; }

protected:
    bool readBytes(const std::string& name, const std::string& key, std::unique_ptr<char[]>& storage,
                   const char*& bytes, int32_t& size, std::string& error) override;

private:
    std::string path_;
    bool loaded_ = false;
    bool quiet_ = false;
    data::packed::Archive archive_;
    std::vector<std::string> problems_;
};

}  // namespace data
