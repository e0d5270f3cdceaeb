/*
 * Reads a whole package into memory. readFile opens the file with zlib's gzip reader and caps how
 * many bytes the stream may yield. read resets all state and runs readDirectory, then readEntries,
 * over one Source, and readUpTo counts each pull against streamLeft_. The directory gives the
 * name, kind and stored size of each record. The entries follow in the same order and are
 * descrambled and, where marked, LZMA-decoded. find serves only entries that came out whole and
 * non-empty.
 */
#include "data/packed_archive.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "data/lzma_entry.h"
#include "data/packed_format.h"
#include "data/printable_text.h"

namespace data::packed {
namespace {

constexpr size_t kReadChunk = size_t(1) << 30;  // gzread counts in int
// Deflate expands by at most about 1032:1.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Problems are for people to read: entry names in them have their control characters escaped.
std::string quotedName(const std::string& name) {
    return "\"" + printableName(name) + "\"";
}

// Cuts the LZMA marker and what follows it off a directory name.
int32_t kindOf(std::string& name) {
    // The first occurrence wins and everything from it on is cut: "Scenes\\a.as.7ztmp" is served
    // as "Scenes\\a.as" with kind kLzma.
    size_t marker = name.find(kLzmaMarker);
    if (marker == std::string::npos) return kPlain;
    name.resize(marker);
    return kLzma;
}

}  // namespace

// Example: with streamLeft_ at 100 and `count` 500, `out` is sized 100. A source that ends after
// 60 bytes leaves `out` at 60, and streamLeft_ drops to 40. A zero or negative pull stops the
// loop, so the result is never negative.
int64_t Archive::readUpTo(uint64_t count, ByteBuffer& out) {
    // One allocation of the promised size, unless the stream cannot hold that much: a damaged size then
    // costs no more memory than the stream itself.
    out.resize(std::min(count, streamLeft_));
    size_t done = 0;
    while (done < out.size()) {
        int64_t got = (*source_)(out.data() + done, std::min<size_t>(out.size() - done, kReadChunk));
        if (got <= 0) break;
        done += size_t(got);
    }
    out.resize(done);
    streamLeft_ -= std::min<uint64_t>(streamLeft_, done);
    return int64_t(done);
}

void Archive::readFile(const std::string& path, std::vector<std::string>& problems) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        problems.push_back("cannot open " + path);
        return;
    }
    // zlib accepts gzbuffer only before the first read, so it comes right after gzopen.
    gzbuffer(file, 256 * 1024);
    std::error_code ec;
    const uint64_t fileSize = std::filesystem::file_size(path, ec);
    // A 1 MB file caps the stream near 1032 MB plus 64 KiB. When the size cannot be found, there
    // is no cap.
    const uint64_t limit = ec ? UINT64_MAX : fileSize * kMaxDeflateRatio + (1 << 16);
    read(
        [file](char* buffer, size_t count) -> int64_t {
            // gzread takes an unsigned count but returns an int: keep each call below INT_MAX.
            return gzread(file, buffer, unsigned(std::min<size_t>(count, kReadChunk)));
        },
        problems, limit);
    int err = 0;
    const char* message = gzerror(file, &err);
    // An early end of the gzip data is reported by zlib as Z_BUF_ERROR. The cut itself already
    // shows up as truncated entries, so only other zlib errors are added.
    if (err != Z_OK && err != Z_BUF_ERROR) problems.push_back(path + ": " + message);
    gzclose(file);
}

void Archive::read(const Source& source, std::vector<std::string>& problems, uint64_t streamLimit) {
    directory_.clear();
    entries_.clear();
    names_.clear();
    // source_ points at the caller's source only for the duration of this call; readUpTo relies on
    // it, so it must not run outside read.
    source_ = &source;
    streamLeft_ = streamLimit;
    if (readDirectory(problems)) readEntries(problems);
    source_ = nullptr;
}

bool Archive::readDirectory(std::vector<std::string>& problems) {
    ByteBuffer header;
    if (readUpTo(kHeaderSize, header) != int64_t(kHeaderSize)) {
        // If at least 4 bytes arrived and they are not the magic, the input is called "not a
        // package" rather than a truncated one.
        problems.push_back(header.size() >= 4 && readLE32(header.data()) != kMagic
                               ? "not a package (wrong magic)"
                               : "package header truncated");
        return false;
    }
    if (readLE32(header.data()) != kMagic) {
        problems.push_back("not a package (wrong magic)");
        return false;
    }
    // A count above INT32_MAX turns negative, so no entry is parsed and all directory bytes count
    // as trailing.
    const int32_t entryCount = int32_t(readLE32(header.data() + 4));
    const uint32_t directorySize = readLE32(header.data() + 8);

    ByteBuffer directory;
    if (readUpTo(directorySize, directory) != int64_t(directorySize)) {
        problems.push_back("directory truncated (" + std::to_string(directory.size()) + " of " +
                           std::to_string(directorySize) + " bytes)");
        return false;
    }
    descramble(directory.data(), directory.size());

    size_t at = 0;
    for (int32_t i = 0; i < entryCount; ++i) {
        const char* start = directory.data() + at;
        const size_t left = directory.size() - at;
        // At most kMaxNameLength + 1 bytes are searched: a 2047-byte name plus its NUL fits. If
        // 3000 bytes are left with no NUL among the first 2048, the name counts as too long.
        const void* nul = left ? std::memchr(start, 0, std::min(left, kMaxNameLength + 1)) : nullptr;
        if (!nul) {
            problems.push_back(
                "directory entry " + std::to_string(i) +
                (left > kMaxNameLength ? ": name longer than 2047 bytes" : ": name without its end"));
            // Records parsed before the damage are still read from the stream; reading stops only
            // when none were parsed.
            return !names_.empty();
        }
        const size_t nameLength = static_cast<const char*>(nul) - start;
        // Each record takes the name, its NUL and a 4-byte stored size.
        if (left < nameLength + 5) {
            problems.push_back("directory entry " + std::to_string(i) + ": size missing");
            return !names_.empty();
        }
        std::string name(start, nameLength);
        const int32_t kind = kindOf(name);
        // A second entry of the same name would win silently over the first: say so.
        if (entries_.count(name))
            problems.push_back(
                quotedName(name) +
                ": duplicate entry (the package holds it more than once; the last copy is used)");
        directory_.push_back({name, kind, readLE32(start + nameLength + 1)});
        // The map keeps the last record of a repeated name, while directory_ and names_ keep every
        // one.
        entries_[name] = Entry{kind, directory_.back().storedSize, false, {}};
        names_.push_back(std::move(name));
        at += nameLength + 5;
    }
    if (at != directory.size())
        problems.push_back("directory has " + std::to_string(directory.size() - at) +
                           " bytes after its entries");
    return true;
}

void Archive::readEntries(std::vector<std::string>& problems) {
    ByteBuffer stored;
    for (const Record& record : directory_) {
        const std::string& name = record.name;
        Entry& entry = entries_[name];
        // Resetting here means that, for a duplicated name, the last record's result replaces the
        // earlier one's.
        entry = Entry{record.kind, record.storedSize, false, {}};
        // Every record's bytes are pulled in order, even those of a repeated name, so that the
        // next entry starts where its bytes lie.
        const int64_t got = readUpTo(entry.storedSize, stored);
        if (entry.storedSize == 0) {
            problems.push_back(quotedName(name) + ": empty entry");
            continue;
        }
        if (got != int64_t(entry.storedSize)) {
            // The stream position is where this entry's bytes end, so entries after a cut are gone too.
            problems.push_back(quotedName(name) + ": truncated (" +
                               std::to_string(std::max<int64_t>(got, 0)) + " of " +
                               std::to_string(entry.storedSize) + " bytes)");
            continue;
        }
        // Each entry is its own scrambling block, so the index starts at 0 again.
        descramble(stored.data(), stored.size());
        if (entry.kind == kLzma) {
            std::string why;
            if (!decodeLzmaEntry(stored.data(), stored.size(), entry.bytes, why)) {
                problems.push_back(quotedName(name) + ": " + why);
                entry.bytes.clear();
                continue;
            }
        } else {
            // The swap hands the bytes over without copying; `stored` takes the entry's empty
            // buffer and is resized on the next pull.
            entry.bytes.swap(stored);
        }
        // An LZMA entry that decodes to zero bytes is reported as empty, just like a plain one.
        entry.available = !entry.bytes.empty();
        if (!entry.available) problems.push_back(quotedName(name) + ": empty entry");
    }
}

const Entry* Archive::find(const std::string& name) const {
    auto it = entries_.find(name);
    // The pointer stays valid only until the next read, which clears entries_.
    return it != entries_.end() && it->second.available ? &it->second : nullptr;
}

}  // namespace data::packed
