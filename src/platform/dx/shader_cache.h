#pragma once
// Translated shaders by the hash of their complete source: in memory for the process, and on disk in a
// per-user cache directory ($XDG_CACHE_HOME/demoplayer/shaders, else ~/.cache/demoplayer/shaders),
// created when it can be, so a second start translates no shader whose source did not change. A cache
// directory that cannot be written leaves the memory cache alone working. Damaged cache files count as
// misses.

#include <cstdint>
#include <map>
#include <string>

namespace dx {

struct TranslatedShader;

class ShaderCache {
public:
    // `directory` empty: the per-user directory; "-" : memory only.
    explicit ShaderCache(std::string directory = {});

    bool find(uint64_t hash, TranslatedShader& out);
    void store(uint64_t hash, const TranslatedShader& shader);

    const std::string& directory() const { return directory_; }
    size_t misses() const { return misses_; }
    void clearMemory() { memory_.clear(); }

private:
    std::string directory_;
    std::map<uint64_t, std::string> memory_;  // serialized entries
    size_t misses_ = 0;
};

// FNV-1a, 64 bits.
uint64_t hashText(const std::string& text, uint64_t seed = 14695981039346656037ull);

// The entry's bytes and back (also what the disk holds); false on a damaged entry.
std::string serializeShader(const TranslatedShader& shader);
bool deserializeShader(const std::string& bytes, TranslatedShader& out);

}  // namespace dx
