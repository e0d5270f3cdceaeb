#pragma once
// Effects from `.fx` files, loaded through the data store (the resource pattern of render/textures).
//
// A file that does not parse, or whose shaders do not compile, gives an empty handle and the demo goes
// on; the reasons are printed (and appended to the load's error, for live reload), each naming the file and
// line, between the lines the effect framework printed its compilation errors between. Compiled shaders are
// cached (render state's shader cache), so loading the same effect on the next start translates nothing.

#include <memory>
#include <string>
#include <vector>

#include "data/data_handler.h"
#include "render/effects/effect_handle.h"

namespace render {

class ZorDataHandler_Effect : public data::ZorDataHandler {
public:
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;

    std::unique_ptr<data::ZorDataHandler> cloneForReload() const override;
    std::vector<std::string> alsoRead() const override { return *includes; }
    // The values scripts set on the old version, and its technique.
    void takeOver(void* old, void* replacement) const override;

    std::string fileName;             // for messages and for #include next to the file
    std::string scriptDir;            // where the asking script lives
    std::vector<std::string> errors;  // the last load's compile messages
    // The files the last load's #include lines read, as store names (shared with the include reader the
    // effect framework calls back).
    std::shared_ptr<std::vector<std::string>> includes = std::make_shared<std::vector<std::string>>();
};

// The effect of the file `name`, shared with every other load of the same name; empty when the file is
// missing, does not parse or does not compile (the reasons are printed).
EffectDataHandle loadEffectFile(const std::string& name, const std::string& scriptDir = {});

// Compiles the effect in `text` without the data store's cache (for --check); the messages go to
// `errors`. Includes are still read through the data store when there is one.
bool checkEffectSource(const std::string& text, const std::string& fileName,
                       std::vector<std::string>& errors);

}  // namespace render
