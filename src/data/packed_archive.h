#pragma once
// The contents of a packed data file, read whole into memory: every entry descrambled and, where marked,
// LZMA-decoded. Damage is reported, never trusted: entries read whole before the damage stay available,
// the rest are missing.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data/byte_buffer.h"

namespace data::packed {

struct Entry {
    int32_t kind = 0;         // kPlain or kLzma
    uint32_t storedSize = 0;  // bytes in the package
    bool available = false;   // false when the entry could not be read or decoded
    ByteBuffer bytes;         // final bytes (descrambled, decoded)
};

class Archive {
public:
    // Pulls up to `count` bytes of the package's (gunzipped) byte stream; returns the number read, 0 at
    // the end, negative on a read error.
    using Source = std::function<int64_t(char* buffer, size_t count)>;

    // Reads a whole package from `source`, which yields at most `streamLimit` bytes (no size read from the
    // package makes a buffer larger than that). Each problem found is added to `problems` as one line.
    void read(const Source& source, std::vector<std::string>& problems, uint64_t streamLimit = UINT64_MAX);
    // Reads the package file at `path` through zlib's gzip reader.
    void readFile(const std::string& path, std::vector<std::string>& problems);

    // The entry served under `name`, or null; unavailable entries are not served.
    const Entry* find(const std::string& name) const;
    // Every entry, available or not, by name.
    const std::map<std::string, Entry>& entries() const { return entries_; }
    // Entry names in directory order (a duplicated name appears as often as the directory holds it).
    const std::vector<std::string>& names() const { return names_; }

private:
    bool readDirectory(std::vector<std::string>& problems);
    void readEntries(std::vector<std::string>& problems);
    // Reads up to `count` bytes of the stream into `out`; returns how many arrived.
    int64_t readUpTo(uint64_t count, ByteBuffer& out);

    const Source* source_ = nullptr;
    uint64_t streamLeft_ = 0;  // the most the stream can still yield

    struct Record {
        std::string name;
        int32_t kind;
        uint32_t storedSize;
    };
    std::vector<Record> directory_;  // in directory order; a repeated name is served from its last record
    std::map<std::string, Entry> entries_;
    std::vector<std::string> names_;
};

}  // namespace data::packed
