/*
 * Stores translated shaders under a 64-bit hash, as serialized text kept both in a per-process map
 * and as one file per hash in a directory. find checks memory first, then the file, and copies a
 * file hit into memory. store writes the file through a temporary name and a rename, then fills
 * memory. serializeShader and deserializeShader define the one text format both layers use.
 * Deserialization range-checks its fields, so a damaged file reads as a miss. hashText produces
 * the keys.
 */
#include "platform/dx/shader_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dx/shader_translator.h"

namespace dx {

// FNV-1a: each byte is xored in, then the value is multiplied by the prime. Empty text returns the
// seed, and a hash can seed another, as translateShader does.
uint64_t hashText(const std::string& text, uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

namespace {

// First token of every entry. Text that does not start with it is rejected.
constexpr const char* kMagic = "DPSHADER1";

// Returns empty when both variables are unset or empty; the constructor then falls back to the
// memory cache only.
std::string userCacheDirectory() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/demoplayer/shaders";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.cache/demoplayer/shaders";
    return {};
}

// The hash as 16 zero-padded lowercase hex digits: 0x2a becomes "/000000000000002a.glsl", 22
// characters, within the buffer.
std::string fileName(const std::string& directory, uint64_t hash) {
    char name[32];
    std::snprintf(name, sizeof name, "/%016llx.glsl", static_cast<unsigned long long>(hash));
    return directory + name;
}

}  // namespace

// Layout: the magic line, then kind and register counts, then input count and triples, sampler
// count and triples, parameter count and indices, then the GLSL's length, a newline and the raw
// GLSL. Fields are whitespace-separated, so sampler names must contain no whitespace to read back.
std::string serializeShader(const TranslatedShader& s) {
    const gfx::ShaderCode& c = s.code;
    std::ostringstream out;
    out << kMagic << '\n'
        << int(c.kind) << ' ' << c.floatRegisters << ' ' << c.intRegisters << ' ' << c.boolRegisters << '\n';
    out << c.inputs.size();
    for (const gfx::ShaderInput& i : c.inputs)
        out << ' ' << int(i.usage) << ' ' << int(i.usageIndex) << ' ' << i.location;
    out << '\n' << c.samplers.size();
    for (const gfx::ShaderSampler& sm : c.samplers)
        out << ' ' << sm.name << ' ' << sm.sampler << ' ' << sm.target;
    out << '\n' << s.parameters.size();
    for (uint32_t p : s.parameters) out << ' ' << p;
    // The GLSL contains spaces and newlines, so it is read back by its byte count rather than as
    // tokens.
    out << '\n' << c.glsl.size() << '\n' << c.glsl;
    return out.str();
}

// Returns false at the first malformed or out-of-range field, possibly leaving `s` partly filled.
// The caps of 64 inputs, 64 samplers, 65536 parameters and 16 MiB of GLSL bound what a damaged
// file can make it allocate.
bool deserializeShader(const std::string& bytes, TranslatedShader& s) {
    std::istringstream in(bytes);
    std::string magic;
    int kind = 0;
    gfx::ShaderCode& c = s.code;
    if (!(in >> magic) || magic != kMagic ||
        !(in >> kind >> c.floatRegisters >> c.intRegisters >> c.boolRegisters))
        return false;
    // Only kinds 0 and 1 are accepted, and register counts may not exceed the device's file sizes.
    if (kind < 0 || kind > 1 || c.floatRegisters > gfx::kFloatRegisters ||
        c.intRegisters > gfx::kIntRegisters || c.boolRegisters > gfx::kBoolRegisters)
        return false;
    c.kind = gfx::ShaderKind(kind);
    size_t count = 0;
    if (!(in >> count) || count > 64) return false;
    c.inputs.resize(count);
    for (gfx::ShaderInput& i : c.inputs) {
        int usage = 0, index = 0;
        // Usage 0..13 covers the vertex usage table the translator uses, the usage index 0..15,
        // and the location 0..31.
        if (!(in >> usage >> index >> i.location) || usage < 0 || usage > 13 || index < 0 || index > 15 ||
            i.location > 31)
            return false;
        i.usage = uint8_t(usage);
        i.usageIndex = uint8_t(index);
    }
    if (!(in >> count) || count > 64) return false;
    c.samplers.resize(count);
    for (gfx::ShaderSampler& sm : c.samplers)
        if (!(in >> sm.name >> sm.sampler >> sm.target)) return false;
    if (!(in >> count) || count > 65536) return false;
    s.parameters.resize(count);
    for (uint32_t& p : s.parameters)
        if (!(in >> p)) return false;
    size_t length = 0;
    if (!(in >> length) || length > (16u << 20)) return false;
    // Consumes the single newline written after the length, so the read starts at the GLSL's first
    // byte.
    in.get();
    c.glsl.resize(length);
    in.read(c.glsl.data(), std::streamsize(length));
    // A short read, as from a truncated file, fails.
    return size_t(in.gcount()) == length;
}

// "-" means memory only, and empty means the per-user directory. A directory that cannot be
// created or written is cleared, so every later disk step is skipped.
ShaderCache::ShaderCache(std::string directory) : directory_(std::move(directory)) {
    if (directory_ == "-") {
        directory_.clear();
        return;
    }
    if (directory_.empty()) directory_ = userCacheDirectory();
    std::error_code ec;
    if (!directory_.empty()) std::filesystem::create_directories(directory_, ec);
    if (directory_.empty() || ec || access(directory_.c_str(), W_OK) != 0) directory_.clear();
}

// A memory hit is still deserialized into `out`. A valid file is copied into memory. misses_
// counts only lookups that fail in both places, damaged files included.
bool ShaderCache::find(uint64_t hash, TranslatedShader& out) {
    auto found = memory_.find(hash);
    // A memory entry that fails to parse returns false without trying the disk or counting a miss.
    if (found != memory_.end()) return deserializeShader(found->second, out);
    if (!directory_.empty()) {
        std::ifstream file(fileName(directory_, hash), std::ios::binary);
        std::stringstream bytes;
        if (file && (bytes << file.rdbuf()) && deserializeShader(bytes.str(), out)) {
            memory_[hash] = bytes.str();
            return true;
        }
    }
    ++misses_;
    return false;
}

// The memory entry is stored whether or not the file write succeeds.
void ShaderCache::store(uint64_t hash, const TranslatedShader& shader) {
    std::string bytes = serializeShader(shader);
    if (!directory_.empty()) {
        // Written aside and renamed, so a reader never sees half a file.
        const std::string target = fileName(directory_, hash);
        // The process id in the temporary name keeps two processes storing the same hash from
        // writing into one temporary file.
        const std::string temporary = target + "." + std::to_string(getpid()) + ".tmp";
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // The file is closed inside the condition so all bytes are written before the rename. The
        // comma expression keeps the condition true after the close.
        if (file.write(bytes.data(), std::streamsize(bytes.size())) && (file.close(), true)) {
            std::error_code ec;
            std::filesystem::rename(temporary, target, ec);
            // On a failed rename the temporary file is removed, leaving no stray file.
            if (ec) std::filesystem::remove(temporary, ec);
        }
    }
    memory_[hash] = std::move(bytes);
}

}  // namespace dx
