#include "app/check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/player.h"
#include "app/script_apis.h"
#include "data/database_filesystem.h"
#include "data/database_packed_file.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/utility_library.h"
#include "engine/engine.h"
#include "render/effects/effect_handler.h"
#include "script/script_host.h"

namespace app {

namespace {

struct Problem {
    std::string where;  // file, or scene and file
    std::string what;
};

// Compile errors come as the engine's message followed by the offending line and a caret; each line is
// indented under the scene it belongs to.
std::string indented(const std::string& text) {
    std::string out = "  ";
    for (char c : text) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += "  ";
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    return out;
}

bool isEffectFile(const std::string& name) {
    if (name.size() < 3) return false;
    std::string tail = name.substr(name.size() - 3);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".fx";
}

// Every effect of the package, compiled as a load would; one problem per message.
int checkEffects(const std::vector<std::string>& names, std::vector<Problem>& problems) {
    int compiled = 0;
    for (const std::string& name : names) {
        data::ZorDataHandler_Raw raw;
        data::ZorSmartPointerTyped<char> bytes;
        std::string error;
        if (!engine.database->loadResource(name, raw, bytes, data::ZorDatabase::uniqueInstance, error)) {
            problems.push_back({name, error});
            continue;
        }
        std::vector<std::string> messages;
        const bool ok = render::checkEffectSource(std::string(raw.data, size_t(raw.size)), name, messages);
        compiled += ok;
        for (const std::string& m : messages)
            problems.push_back({name, m.substr(0, m.find_last_not_of('\n') + 1)});
    }
    return compiled;
}

// The effect files below the current folder (a loose package), as store names.
std::vector<std::string> looseEffectFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(".", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = std::filesystem::relative(it->path(), ".", ec).generic_string();
        if (isEffectFile(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

int runCheck(const std::string& target) {
    std::vector<Problem> problems;
    data::ZorDatabaseFilesystem files;
    data::ZorDatabasePackedFile packed;
    std::string description = "main.demo";
    const bool packedChosen = target.empty() || target.find(".dat") != std::string::npos;
    const std::string demoName = target.empty() ? "demo.dat" : target;
    if (packedChosen) {
        if (!packed.open(demoName)) {
            std::printf("check: %s: cannot be opened as a package (missing, unreadable or not a package)\n",
                        demoName.c_str());
            return 1;
        }
        packed.setQuiet(true);  // its reading problems are listed with the others below
        packed.archive();
        engine.database = &packed;
    } else {
        engine.database = &files;
        if (!enterDescriptionFolder(target, description)) {
            problems.push_back({target, "cannot enter the description's folder"});
            description.clear();
        }
    }

    installScriptApis();
    script::ScriptHost host;
    demo::Demo demo(&host);
    demo::demoState.scriptDemo = &demo;
    int compiled = 0;
    demo.onLoadMessage = [&](const std::string& file, const std::string& message) {
        problems.push_back({file, message.substr(0, message.find_last_not_of('\n') + 1)});
    };
    demo.explainSilentFailures = true;
    demo.onCompileError = [&](const std::string& scene, const std::string& file, const std::string& error) {
        problems.push_back(
            {"scene " + scene + (file.empty() ? "" : " (" + file + ")"), "\n" + indented(error)});
    };
    demo.onMissingScriplet = [&](const std::string& scene, const std::string& file) {
        problems.push_back({"scene " + scene, "scriplet " + file + " not found"});
    };

    if (!description.empty()) demo.load(description);
    for (const std::string& p : packed.problems()) problems.push_back({demoName, p});

    std::vector<std::string> effects;
    if (packedChosen) {
        for (const std::string& name : packed.archive().names())
            if (isEffectFile(name)) effects.push_back(name);
    } else if (!description.empty()) {
        effects = looseEffectFiles();
    }
    const int effectsCompiled = checkEffects(effects, problems);

    int scenes = 0;
    for (const demo::Layer& layer : demo.layers) {
        for (const demo::Scene& scene : layer) {
            ++scenes;
            compiled += host.findModule(scene.name) != nullptr;
        }
    }
    for (const Problem& p : problems) std::printf("%s: %s\n", p.where.c_str(), p.what.c_str());
    std::printf("check: %s: %zu problem%s, %d scene%s, %d scriplet%s compiled, %d of %zu effect%s compiled\n",
                demoName.c_str(), problems.size(), problems.size() == 1 ? "" : "s", scenes,
                scenes == 1 ? "" : "s", compiled, compiled == 1 ? "" : "s", effectsCompiled, effects.size(),
                effects.size() == 1 ? "" : "s");
    demo::demoState.scriptDemo = nullptr;
    engine.database = nullptr;
    return problems.empty() ? 0 : 1;
}

}  // namespace app
