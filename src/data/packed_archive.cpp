#include "data/packed_archive.h"

#include <zlib.h>

#include <algorithm>

#include "data/lzma_entry.h"
#include "data/packed_format.h"

namespace data::packed {
namespace {

constexpr size_t kReadChunk = size_t(4) << 20;

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Cuts the LZMA marker and what follows it off a directory name.
int32_t kindOf(std::string& name) {
    size_t marker = name.find(kLzmaMarker);
    if (marker == std::string::npos) return kPlain;
    name.resize(marker);
    return kLzma;
}

}  // namespace

int64_t readUpTo(const Archive::Source& source, uint64_t count, std::vector<char>& out) {
    out.clear();
    out.reserve(std::min<uint64_t>(count, kReadChunk));
    while (out.size() < count) {
        const size_t done = out.size();
        const size_t want = std::min<uint64_t>(count - done, kReadChunk);
        out.resize(done + want);
        int64_t got = source(out.data() + done, want);
        if (got < 0) {
            out.resize(done);
            return -1;
        }
        out.resize(done + size_t(got));
        if (got == 0) break;
    }
    return int64_t(out.size());
}

void Archive::readFile(const std::string& path, std::vector<std::string>& problems) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        problems.push_back("cannot open " + path);
        return;
    }
    gzbuffer(file, 256 * 1024);
    read(
        [file](char* buffer, size_t count) -> int64_t {
            // gzread takes an unsigned count but returns an int: keep each call below INT_MAX.
            return gzread(file, buffer, unsigned(std::min<size_t>(count, 1u << 30)));
        },
        problems);
    int err = 0;
    const char* message = gzerror(file, &err);
    if (err != Z_OK && err != Z_BUF_ERROR) problems.push_back(path + ": " + message);
    gzclose(file);
}

void Archive::read(const Source& source, std::vector<std::string>& problems) {
    directory_.clear();
    entries_.clear();
    names_.clear();
    if (readDirectory(source, problems)) readEntries(source, problems);
}

bool Archive::readDirectory(const Source& source, std::vector<std::string>& problems) {
    std::vector<char> header;
    if (readUpTo(source, kHeaderSize, header) != int64_t(kHeaderSize)) {
        problems.push_back(header.size() >= 4 && readLE32(header.data()) != kMagic
                               ? "not a package (wrong magic)"
                               : "package header truncated");
        return false;
    }
    if (readLE32(header.data()) != kMagic) {
        problems.push_back("not a package (wrong magic)");
        return false;
    }
    const int32_t entryCount = int32_t(readLE32(header.data() + 4));
    const uint32_t directorySize = readLE32(header.data() + 8);

    std::vector<char> directory;
    if (readUpTo(source, directorySize, directory) != int64_t(directorySize)) {
        problems.push_back("directory truncated (" + std::to_string(directory.size()) + " of " +
                           std::to_string(directorySize) + " bytes)");
        return false;
    }
    descramble(directory.data(), directory.size());

    size_t at = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        const char* start = directory.data() + at;
        const size_t left = directory.size() - at;
        const void* nul = std::memchr(start, 0, std::min(left, kMaxNameLength + 1));
        if (!nul) {
            problems.push_back("directory entry " + std::to_string(i) +
                               (left > kMaxNameLength ? ": name longer than 2047 bytes" : ": name without its end"));
            return !names_.empty();
        }
        const size_t nameLength = static_cast<const char*>(nul) - start;
        if (left < nameLength + 5) {
            problems.push_back("directory entry " + std::to_string(i) + ": size missing");
            return !names_.empty();
        }
        std::string name(start, nameLength);
        const int32_t kind = kindOf(name);
        directory_.push_back({name, kind, readLE32(start + nameLength + 1)});
        entries_[name] = Entry{kind, directory_.back().storedSize, false, {}};
        names_.push_back(std::move(name));
        at += nameLength + 5;
    }
    if (at != directory.size())
        problems.push_back("directory has " + std::to_string(directory.size() - at) + " bytes after its entries");
    return true;
}

void Archive::readEntries(const Source& source, std::vector<std::string>& problems) {
    std::vector<char> stored;
    for (const Record& record : directory_) {
        const std::string& name = record.name;
        Entry& entry = entries_[name];
        entry = Entry{record.kind, record.storedSize, false, {}};
        const int64_t got = readUpTo(source, entry.storedSize, stored);
        if (entry.storedSize == 0) {
            problems.push_back(quoted(name) + ": empty entry");
            continue;
        }
        if (got != int64_t(entry.storedSize)) {
            // The stream position is where this entry's bytes end, so entries after a cut are gone too.
            problems.push_back(quoted(name) + ": truncated (" + std::to_string(std::max<int64_t>(got, 0)) +
                               " of " + std::to_string(entry.storedSize) + " bytes)");
            continue;
        }
        descramble(stored.data(), stored.size());
        if (entry.kind == kLzma) {
            std::string why;
            if (!decodeLzmaEntry(stored.data(), stored.size(), entry.bytes, why)) {
                problems.push_back(quoted(name) + ": " + why);
                entry.bytes.clear();
                continue;
            }
        } else {
            entry.bytes.swap(stored);
        }
        entry.available = !entry.bytes.empty();
        if (!entry.available) problems.push_back(quoted(name) + ": empty entry");
    }
}

const Entry* Archive::find(const std::string& name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.available ? &it->second : nullptr;
}

}  // namespace data::packed
