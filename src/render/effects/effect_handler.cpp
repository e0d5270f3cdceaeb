/*
 * Loads `.fx` effects through the data store. loadEffectFile fills a ZorDataHandler_Effect with
 * the file and script folder, and the store calls back loadFromBytes. That compiles with an
 * include reader that also reads through the store and records each included file in the handler's
 * shared includes list. A compile failure prints the messages, appends them to the error and still
 * reports success, with no resource. For live reload the handler is cloned and takeOver moves
 * script-set values into the new EffectData; checkEffectSource compiles text the same way without
 * loading a resource.
 */
#include "render/effects/effect_handler.h"

#include <cstdio>

#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "platform/dx/shader_cache.h"
#include "render/render_state.h"

namespace render {
namespace {

dx::ShaderCache& shaderCache() {
    // Created on first use and shared with procedural textures in the effect API, so both compile
    // through one cache.
    if (!renderState.shaderCache) renderState.shaderCache = std::make_unique<dx::ShaderCache>();
    return *renderState.shaderCache;
}

// The folder part of a store name ("fx/water.fx" -> "fx/"), either separator.
std::string folderOf(const std::string& name) {
    // The last separator of either kind wins: "a\\b/c.fx" gives "a\\b/".
    const size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// #include reads through the data store: next to the including effect first, then as named. When
// neither is there, the reason is the store's for the name as written (not found, or refused: a name
// that leaves the demo).
dx::IncludeReader storeIncludes(const std::string& effectName, const std::string& scriptDir,
                                std::shared_ptr<std::vector<std::string>> read = nullptr) {
    // Copies of the names and of the shared list are captured, so the reader outlives this call's
    // arguments. read is null for checkEffectSource, which records nothing.
    return [effectName, scriptDir, read](const std::string& name, std::string& text, std::string& reason) {
        if (!engine.database) return reason = "no data store", false;
        auto load = [&](const std::string& candidate) {
            data::ZorDataHandler_Raw raw;
            data::ZorSmartPointerTyped<char> bytes;
            std::string error;
            if (!engine.database->loadResource(candidate, raw, bytes, data::ZorDatabase::uniqueInstance,
                                               error, scriptDir)) {
                reason = error;
                return false;
            }
            text.assign(raw.data, size_t(raw.size));
            if (read) read->push_back(candidate);
            return true;
        };
        // The include is looked for beside the effect first, then as written, and only a candidate
        // the store reports as non-empty is loaded. With effect "fx/water.fx" and include
        // "light.h", "fx/light.h" wins over "light.h". The first present candidate is the one
        // loaded, even if that load fails.
        for (const std::string& candidate : {folderOf(effectName) + name, name})
            if (engine.database->fileSize(candidate, scriptDir) > 0) return load(candidate);
        // When neither candidate has a size, the name as written is still loaded, so that the
        // store's own reason reaches the compiler.
        if (load(name)) return true;
        if (reason.empty()) reason = "not found";
        return false;
    };
}

}  // namespace

bool ZorDataHandler_Effect::loadFromBytes(const char* bytes, int32_t size, void** resource,
                                          std::string& error) {
    *resource = nullptr;
    // The state is reset per load so that errors and includes describe this load only; includes is
    // cleared in place because the reader shares it.
    errors.clear();
    includes->clear();
    if (!engine.device) {
        error += "effects need a device";
        return false;
    }
    // A negative size is read as empty text.
    const std::string text(bytes, size_t(size > 0 ? size : 0));
    auto effect = dx::Effect::create(*engine.device, text, fileName,
                                     storeIncludes(fileName, scriptDir, includes), &shaderCache(), errors);
    if (!effect) {
        // The framework's report; the demo goes on with an empty effect.
        std::string report = "Effect compilation error\n--------------\n";
        for (const std::string& e : errors) report += e + (e.empty() || e.back() != '\n' ? "\n" : "");
        report += "--------------";
        std::printf("%s\n", data::printableText(report).c_str());
        for (const std::string& e : errors) error += (error.empty() ? "" : "\n") + e;
        if (errors.empty()) error += fileName + " (does not compile)";
        // Returns true with *resource left null, so the load counts as done while the handle stays
        // empty. error carries the messages for live reload, or the file name when there were
        // none.
        return true;
    }
    for (const std::string& w : effect->description().warnings)
        std::printf("FX: %s\n", data::printableText(w).c_str());
    *resource = new EffectData(std::move(effect));
    return true;
}

std::unique_ptr<data::ZorDataHandler> ZorDataHandler_Effect::cloneForReload() const {
    // The clone keeps only the file name and script folder; errors and includes start fresh, with
    // a list of its own.
    auto copy = std::make_unique<ZorDataHandler_Effect>();
    copy->fileName = fileName;
    copy->scriptDir = scriptDir;
    return copy;
}

void ZorDataHandler_Effect::takeOver(void* old, void* replacement) const {
    const auto* from = static_cast<const EffectData*>(old);
    auto* to = static_cast<EffectData*>(replacement);
    // Nothing is taken over when either version is missing or did not compile.
    if (from && to && from->effect && to->effect) to->takeOverFrom(*from);
}

bool ZorDataHandler_Effect::save(void*, int32_t, char**, int32_t*, std::string& error) {
    // Always refuses.
    error += "effects are not saved through the data store";
    return false;
}

EffectDataHandle loadEffectFile(const std::string& name, const std::string& scriptDir) {
    ZorDataHandler_Effect handler;
    handler.fileName = name;
    handler.scriptDir = scriptDir;
    EffectDataHandle handle;
    std::string error;
    // A missing file gives an empty effect, not an abort: scripts test isValid().
    if (!engine.database || !engine.database->loadResource(name, handler, handle, 0, error, scriptDir))
        std::printf("FX: [%s] %s\n", data::printableName(name).c_str(),
                    error.empty() ? "cannot be loaded" : data::printableName(error).c_str());
    return handle;
}

bool checkEffectSource(const std::string& text, const std::string& fileName,
                       std::vector<std::string>& errors) {
    // No script folder and no include list are passed, so no included names are recorded.
    return dx::Effect::check(text, fileName, storeIncludes(fileName, {}), &shaderCache(), errors);
}

}  // namespace render
