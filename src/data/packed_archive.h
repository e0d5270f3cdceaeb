#pragma once
// The contents of a packed data file, read whole into memory: every entry descrambled and, where marked,
// LZMA-decoded. Damage is reported, never trusted: entries read whole before the damage stay available,
// the rest are missing.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace data::packed {

struct Entry {
    int32_t kind = 0;          // kPlain or kLzma
    uint32_t storedSize = 0;   // bytes in the package
    bool available = false;    // false when the entry could not be read or decoded
    std::vector<char> bytes;   // final bytes (descrambled, decoded)
};

class Archive {
public:
    // Pulls up to `count` bytes of the package's (gunzipped) byte stream; returns the number read, 0 at
    // the end, negative on a read error.
    using Source = std::function<int64_t(char* buffer, size_t count)>;

    // Reads a whole package from `source`. Each problem found is added to `problems` as one line.
    void read(const Source& source, std::vector<std::string>& problems);
    // Reads the package file at `path` through zlib's gzip reader.
    void readFile(const std::string& path, std::vector<std::string>& problems);

    // The entry served under `name`, or null; unavailable entries are not served.
    const Entry* find(const std::string& name) const;
    // Every entry, available or not, by name.
    const std::map<std::string, Entry>& entries() const { return entries_; }
    // Entry names in directory order.
    const std::vector<std::string>& names() const { return names_; }

private:
    bool readDirectory(const Source& source, std::vector<std::string>& problems);
    void readEntries(const Source& source, std::vector<std::string>& problems);

    struct Record {
        std::string name;
        int32_t kind;
        uint32_t storedSize;
    };
    std::vector<Record> directory_;  // in directory order; a repeated name is served from its last record
    std::map<std::string, Entry> entries_;
    std::vector<std::string> names_;
};

// Reads from `source` until `count` bytes arrived or the stream ended; returns the bytes read (-1 on a read
// error). `out` grows with what arrives, so a damaged size costs no memory that the stream does not fill.
int64_t readUpTo(const Archive::Source& source, uint64_t count, std::vector<char>& out);

}  // namespace data::packed
