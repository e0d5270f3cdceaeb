// Feeds arbitrary text to the demo description loader, with its includes and sequence files: the input
// is cut at "#--" lines into main.demo, inc.demo and main.demo.seq.00. Anything but a clean load or a
// clean refusal is a bug.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "data/database.h"
#include "demo/demo.h"
#include "engine/engine.h"

namespace {

// A data store over files held in memory.
class MemoryStore : public data::ZorDatabase {
public:
    std::map<std::string, std::string> files;

    // Descriptions and includes are the player's own loads: no script folder takes part.
    bool isCached(const std::string& name, const std::string& = {}) const override {
        return findEntry(name) != nullptr;
    }
    int32_t fileSize(const std::string& name, const std::string& = {}) override {
        auto it = files.find(name);
        return it == files.end() ? 0 : int32_t(it->second.size());
    }
    std::string cacheKey(const std::string& name, const std::string& = {}) const override { return name; }

protected:
    bool readBytes(const std::string& name, const std::string& key, std::unique_ptr<char[]>&,
                   const char*& bytes, int32_t& size, std::string& error) override {
        auto it = files.find(name);
        if (it == files.end() || it->second.empty()) {
            error += key;
            return false;
        }
        bytes = it->second.data();
        size = int32_t(it->second.size());
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"main.demo", "inc.demo", "main.demo.seq.00"};
    MemoryStore store;
    size_t start = 0;
    for (const char* name : names) {
        const size_t cut = input.find("#--", start);
        store.files[name] = input.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (cut == std::string::npos) break;
        start = cut + 3;
    }
    engine.database = &store;
    {
        demo::Demo demo(nullptr);
        demo.onLoadMessage = [](const std::string&, const std::string&) {};
        if (demo.load("main.demo")) demo.renderFrame();
    }
    engine.database = nullptr;
    return 0;
}
