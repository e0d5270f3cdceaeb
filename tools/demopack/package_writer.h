#pragma once
// Writing packed data files: the only writer of the format (the player only reads).

#include <cstdint>
#include <string>
#include <vector>

#include "data/lzma_entry.h"

namespace demopack {

struct PackedFile {
    std::string name;  // as the demo refers to it, '\' between directories
    std::vector<char> bytes;
};

struct PackOptions {
    bool lzma = false;
    data::packed::LzmaProperties props;
    uint32_t level = 6;  // LZMA preset, 0-9
};

// Every regular file under `dir`, named by its path relative to `dir` with '\' separators, in byte order
// of those names so the same tree always packs the same way. Files the format cannot serve are left out
// with a line in `warnings` (empty files) or refused with `error` (names too long or clashing with the
// format's LZMA marker). The file `package` (the package about to be written, which may lie inside
// `dir`) is left out too, with a warning, so a package never packs its previous self.
bool collectTree(const std::string& dir, std::vector<PackedFile>& files, std::vector<std::string>& warnings,
                 std::string& error, const std::string& package = {});

// Writes `files` as one package to `path`. The file appears only when it is complete.
bool writePackage(const std::string& path, const std::vector<PackedFile>& files, const PackOptions& options,
                  std::string& error);

// An entry's stored bytes before scrambling: LZMA header + raw stream (no end marker; the header says
// the size).
bool encodeLzmaEntry(const char* plain, size_t size, const data::packed::LzmaProperties& props,
                     uint32_t level, std::vector<char>& stored, std::string& error);

}  // namespace demopack
