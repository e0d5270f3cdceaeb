#include "app/check.h"

#include <cstdio>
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

    int scenes = 0;
    for (const demo::Layer& layer : demo.layers) {
        for (const demo::Scene& scene : layer) {
            ++scenes;
            compiled += host.findModule(scene.name) != nullptr;
        }
    }
    for (const Problem& p : problems) std::printf("%s: %s\n", p.where.c_str(), p.what.c_str());
    std::printf("check: %s: %zu problem%s, %d scene%s, %d scriplet%s compiled\n", demoName.c_str(),
                problems.size(), problems.size() == 1 ? "" : "s", scenes, scenes == 1 ? "" : "s", compiled,
                compiled == 1 ? "" : "s");
    demo::demoState.scriptDemo = nullptr;
    engine.database = nullptr;
    return problems.empty() ? 0 : 1;
}

}  // namespace app
