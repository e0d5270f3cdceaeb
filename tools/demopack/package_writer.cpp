/*
 * Turns a list of files into one package file: collectTree gathers the files of a directory sorted
 * by name, then writePackage runs each one through storeEntry (optional LZMA via encodeLzmaEntry,
 * then scramble) and builds a directory of listed names and stored sizes in the same order. The
 * file is a single gzip stream holding three little-endian words (magic, entry count, directory
 * length), then the scrambled directory, then every entry's scrambled bytes back to back. It is
 * written to "<path>.partial" and renamed onto `path` only after every write and the gzip close
 * succeed.
 */
#include "package_writer.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "data/packed_format.h"

namespace fs = std::filesystem;

namespace demopack {
namespace {

using namespace data::packed;

// Joins the path's components with '\' whatever the platform's separator, so "sprites/bar.png" is
// listed as "sprites\bar.png".
std::string packageName(const fs::path& relative) {
    std::string name;
    for (const fs::path& part : relative) {
        if (!name.empty()) name += '\\';
        name += part.string();
    }
    return name;
}

bool readWhole(const fs::path& path, std::vector<char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    // Returns false when the file cannot be opened or a read error sets badbit; reaching the end
    // of the file is the normal way out.
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void appendLE32(std::vector<char>& out, uint32_t value) {
    char word[4];
    writeLE32(word, value);
    out.insert(out.end(), word, word + 4);
}

// The bytes an entry is stored with, and the name it is listed under.
struct StoredEntry {
    std::string listedName;
    std::vector<char> stored;
};

// The LZMA marker is added to the listed name only when the encoded form, counting its 20-byte
// header, is smaller than the file. A 1000-byte file that encodes to 1030 bytes stays plain.
// Either way, the stored bytes are scrambled last.
bool storeEntry(const PackedFile& file, const PackOptions& options, StoredEntry& entry, std::string& error) {
    entry.listedName = file.name;
    entry.stored = file.bytes;
    if (options.lzma) {
        std::vector<char> packed;
        if (!encodeLzmaEntry(file.bytes.data(), file.bytes.size(), options.props, options.level, packed,
                             error)) {
            error = file.name + ": " + error;
            return false;
        }
        // Incompressible files stay plain: the marker would only make them larger.
        if (packed.size() < file.bytes.size()) {
            entry.listedName += kLzmaMarker;
            entry.stored.swap(packed);
        }
    }
    scramble(entry.stored.data(), entry.stored.size());
    return true;
}

// gzwrite takes an unsigned length and returns an int, so the bytes go out in pieces of at most 1
// GiB (1 << 30), each checked for a full write. An empty vector writes nothing and succeeds.
bool writeAll(gzFile out, const std::vector<char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const unsigned chunk = unsigned(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (gzwrite(out, bytes.data() + done, chunk) != int(chunk)) return false;
        done += chunk;
    }
    return true;
}

}  // namespace

bool collectTree(const std::string& dir, std::vector<PackedFile>& files, std::vector<std::string>& warnings,
                 std::string& error, const std::string& package) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = dir + ": not a directory";
        return false;
    }
    std::vector<std::pair<std::string, fs::path>> found;
    // Walks into symlinked directories too. The first error stops the walk and is reported below,
    // instead of a partial list being packed.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::follow_directory_symlink, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        found.emplace_back(packageName(fs::relative(it->path(), dir)), it->path());
    }
    if (ec) {
        error = dir + ": " + ec.message();
        return false;
    }
    std::sort(found.begin(), found.end());

    for (auto& [name, path] : found) {
        std::error_code notThere;
        // While the package does not exist yet, equivalent reports an error into notThere and
        // returns false, so nothing is skipped.
        if (!package.empty() && fs::equivalent(path, package, notThere)) {
            warnings.push_back(name + ": the package being written, left out");
            continue;
        }
        // The marker's length is counted for every name, because whether an entry is compressed
        // and marked is decided only later, in storeEntry.
        if (name.size() + std::strlen(kLzmaMarker) > kMaxNameLength) {
            error = name + ": name longer than the package format allows (" + std::to_string(kMaxNameLength) +
                    " bytes with the compression marker)";
            return false;
        }
        if (name.find(kLzmaMarker) != std::string::npos) {
            error =
                name + ": the text \"" + std::string(kLzmaMarker) + "\" in a name marks compressed entries";
            return false;
        }
        PackedFile file{name, {}};
        if (!readWhole(path, file.bytes)) {
            error = path.string() + ": cannot read";
            return false;
        }
        if (file.bytes.empty()) {
            warnings.push_back(name + ": empty file left out (a package cannot serve empty files)");
            continue;
        }
        // Only a warning: the file is still packed.
        if (name.find("..") != std::string::npos)
            warnings.push_back(name + ": names containing \"..\" cannot be loaded by the player");
        files.push_back(std::move(file));
    }
    return true;
}

bool encodeLzmaEntry(const char* plain, size_t size, const LzmaProperties& props, uint32_t level,
                     std::vector<char>& stored, std::string& error) {
    // The header keeps the plain size in 32 bits.
    if (size > UINT32_MAX) {
        error = "file too large";
        return false;
    }
    if (!validLzmaProperties(props)) {
        error = "unsupported LZMA properties (lc + lp must be at most 4, pb at most 4)";
        return false;
    }
    lzma_options_lzma options;
    // Levels above 9 are lowered to 9; lzma_lzma_preset returns true when it fails.
    if (lzma_lzma_preset(&options, std::min<uint32_t>(level, 9))) {
        error = "bad LZMA level";
        return false;
    }
    options.lc = props.lc;
    options.lp = props.lp;
    options.pb = props.pb;
    // The dictionary is never larger than the file or the preset's size, and never smaller than
    // the library minimum; a 1000-byte file gets LZMA_DICT_SIZE_MIN.
    options.dict_size = std::clamp<uint32_t>(uint32_t(size), LZMA_DICT_SIZE_MIN, options.dict_size);
    options.ext_flags = 0;  // no end marker: the header carries the size
    // A raw LZMA1 stream with no container around it, so the size and properties must come from
    // the header written below.
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};

    // LZMA never expands data by more than a few bytes per 64 KiB; this bound is generous.
    std::vector<char> stream(size + size / 2 + 4096);
    size_t written = 0;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, reinterpret_cast<const uint8_t*>(plain), size,
                                          reinterpret_cast<uint8_t*>(stream.data()), &written, stream.size());
    if (ret != LZMA_OK) {
        error = "LZMA encoder error " + std::to_string(int(ret));
        return false;
    }
    // The header is five little-endian words: stream length, plain size, lc, lp and pb. A
    // 1000-byte file that encodes to a 300-byte stream is stored as 320 bytes.
    stored.clear();
    appendLE32(stored, uint32_t(written));
    appendLE32(stored, uint32_t(size));
    appendLE32(stored, props.lc);
    appendLE32(stored, props.lp);
    appendLE32(stored, props.pb);
    stored.insert(stored.end(), stream.begin(), stream.begin() + written);
    return true;
}

bool writePackage(const std::string& path, const std::vector<PackedFile>& files, const PackOptions& options,
                  std::string& error) {
    // Each directory record is the listed name, a NUL, and the entry's stored size as a 32-bit
    // little-endian word, in the order of `files`.
    std::vector<char> directory;
    std::vector<StoredEntry> entries(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!storeEntry(files[i], options, entries[i], error)) return false;
        // The directory keeps each stored size in 32 bits.
        if (entries[i].stored.size() > UINT32_MAX) {
            error = files[i].name + ": too large for the package format";
            return false;
        }
        directory.insert(directory.end(), entries[i].listedName.begin(), entries[i].listedName.end());
        directory.push_back('\0');
        appendLE32(directory, uint32_t(entries[i].stored.size()));
    }
    // The directory is scrambled as one block, apart from the entries, each of which was scrambled
    // on its own in storeEntry.
    scramble(directory.data(), directory.size());

    std::vector<char> header;
    appendLE32(header, kMagic);
    appendLE32(header, uint32_t(files.size()));
    appendLE32(header, uint32_t(directory.size()));

    const std::string partial = path + ".partial";
    // "wb6" opens a gzip stream at level 6, so the whole package, header included, sits inside one
    // gzip stream.
    gzFile out = gzopen(partial.c_str(), "wb6");
    if (!out) {
        error = partial + ": cannot create";
        return false;
    }
    bool ok = writeAll(out, header) && writeAll(out, directory);
    for (size_t i = 0; ok && i < entries.size(); ++i) ok = writeAll(out, entries[i].stored);
    // gzclose runs even after a failed write, and its result counts too, since output still
    // buffered is written at close.
    ok = (gzclose(out) == Z_OK) && ok;
    std::error_code ec;
    // On any failure the partial file is removed, and a package already at `path` is left as it
    // was.
    if (ok) fs::rename(partial, path, ec);
    if (!ok || ec) {
        fs::remove(partial, ec);
        error = path + ": write failed";
        return false;
    }
    return true;
}

}  // namespace demopack
