// Feeds arbitrary text to the demo description loader, with its includes and sequence files. The input
// is main.demo, then files of any name, each introduced by a line "#--<name>" (inc.demo,
// main.demo.seq.00, "sub\\x.demo", "..\\up.demo"...), so the fuzzer mutates include names as well as the
// text. Names resolve as the stores resolve them: made relative to the demo, and refused when absolute
// or leading out of it. Anything but a clean load or a clean refusal, with a message, is a bug.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "data/database.h"
#include "data/demo_path.h"
#include "demo/demo.h"
#include "engine/engine.h"

namespace {

// A data store over files held in memory, under their names made relative to the demo.
class MemoryStore : public data::ZorDatabase {
public:
    std::map<std::string, std::string> files;

    void add(const std::string& name, const std::string& text) {
        std::string path, why;
        if (data::demoRelativePath(name, path, why)) files[path] = text;
    }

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
        std::string path, why;
        if (!data::demoRelativePath(name, path, why)) {
            error += name + " (" + why + ")";
            return false;
        }
        auto it = files.find(path);
        if (it == files.end() || it->second.empty()) {
            error += key + (it == files.end() ? " (not found)" : " (empty)");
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
    MemoryStore store;
    size_t cut = input.find("#--");
    store.add("main.demo", input.substr(0, cut));
    while (cut != std::string::npos) {
        const size_t nameEnd = input.find('\n', cut + 3);
        const std::string name =
            input.substr(cut + 3, nameEnd == std::string::npos ? std::string::npos : nameEnd - cut - 3);
        const size_t start = nameEnd == std::string::npos ? input.size() : nameEnd + 1;
        cut = input.find("#--", start);
        store.add(name, input.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    }
    engine.database = &store;
    {
        demo::Demo demo(nullptr);
        int messages = 0;
        demo.onLoadMessage = [&](const std::string&, const std::string& message) {
            if (message.empty()) __builtin_trap();
            ++messages;
        };
        // Scriplets are not the subject here (no script host): a scene's file may be absent.
        demo.onMissingScriplet = [](const std::string&, const std::string&, const std::string&) {};
        if (demo.load("main.demo")) {
            demo.renderFrame();
        } else if (messages == 0) {
            __builtin_trap();  // a refusal always says why
        }
    }
    engine.database = nullptr;
    return 0;
}
