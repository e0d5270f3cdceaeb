#include "demo/timeline_reload.h"

#include <filesystem>

#include "data/database.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "engine/engine.h"
#include "engine/fatal_error.h"
#include "render/render_state.h"
#include "script/script_host.h"

namespace demo {
namespace {

// Where the demo's folder puts `name`, for messages; the name itself when it leaves the folder.
std::string hostName(const std::string& name) {
    std::string path, why;
    if (name.empty() || !engine.database || !engine.database->demoFolder().hostPath(name, path, why))
        return name;
    return std::filesystem::path(path).lexically_normal().string();
}

// What loading a description changes outside the Demo object: the script modules (a compile replaces
// the module of the scene's name), the pending extern values, the light schemes and the PRT pool. Taken
// aside before the new load and given back when it fails, so the old timeline goes on as it was.
struct ProcessWideTimelineState {
    std::unordered_map<std::string, std::unique_ptr<script::ScriptModule>> modules;
    std::map<std::string, std::vector<script::ExternVariable>> pendingExterns;
    decltype(render::RenderState::lightSchemes) lightSchemes;
    decltype(render::RenderState::prtPool) prtPool;

    void takeFrom(script::ScriptHost& host) {
        modules = std::move(host.modules);
        host.modules.clear();
        pendingExterns = std::move(host.pendingExterns);
        host.pendingExterns.clear();
        ++host.moduleGeneration;
        lightSchemes = render::renderState.lightSchemes;
        prtPool = render::renderState.prtPool;
    }
    void giveBackTo(script::ScriptHost& host) {
        host.modules = std::move(modules);
        host.pendingExterns = std::move(pendingExterns);
        ++host.moduleGeneration;
        render::renderState.lightSchemes = std::move(lightSchemes);
        render::renderState.prtPool = std::move(prtPool);
    }
};

// Runs the inits of the scenes `fresh` loaded while `demo` still plays its own: scene queries in them see
// the new timeline, and a file one asks for that does not load leaves `demo` untouched. Load failures go
// to `failures`.
void startScenesBeforeTakeover(Demo& fresh, Demo& demo, std::string& failures) {
    Demo* const shown = demoState.scriptDemo;
    if (shown == &demo) demoState.scriptDemo = &fresh;
    fresh.showLoadingProgress = demo.showLoadingProgress;
    RecoverableLoadFailures loads;
    try {
        fresh.startScenes();
    } catch (const LoadFailure&) {
        // Raised outside a script call; `loads` has the report.
    }
    demoState.scriptDemo = shown;
    failures = loads.failures();
}

}  // namespace

void Demo::adoptTimelineOf(Demo& other) {
    layers = std::move(other.layers);
    includedFiles = std::move(other.includedFiles);
    timeTags = std::move(other.timeTags);
    timeTagSources = std::move(other.timeTagSources);
    sceneIndex = std::move(other.sceneIndex);
    sequences = std::move(other.sequences);
    includeCaches_ = std::move(other.includeCaches_);
    publishedCheckedAt_ = UINT64_MAX;
}

bool reloadTimeline(Demo& demo, const std::string& fileName, std::string& error,
                    std::set<std::string>* includesRead) {
    if (!demo.host || !engine.database) {
        error += "no script host or data store to load the description with";
        return false;
    }
    script::ScriptHost& host = *demo.host;
    // The description and scriplet texts are cached by the store: read the files as they are now.
    engine.database->forgetCachedBytes();
    ProcessWideTimelineState kept;
    kept.takeFrom(host);

    Demo fresh(&host);
    std::string problems;
    auto note = [&](const std::string& text) {
        problems += text;
        if (!problems.empty() && problems.back() != '\n') problems += '\n';
    };
    std::set<std::string> complained;  // description files a message names (a broken include among them)
    fresh.onLoadMessage = [&](const std::string& file, const std::string& message) {
        if (!file.empty()) complained.insert(file);
        note(hostName(file) + ": " + message);
    };
    fresh.onCompileError = [&](const std::string& scene, const std::string& file, const std::string& why) {
        note("scene " + scene + " (" + hostName(file) + "): " + why);
    };
    fresh.onMissingScriplet = [&](const std::string& scene, const std::string&, const std::string& why) {
        note("scene " + scene + ": scriplet " + why);
    };
    fresh.onScripletRead = demo.onScripletRead;
    bool loaded = false;
    {
        // Global initialisers run as the scriplets compile.
        RecoverableLoadFailures loads;
        try {
            loaded = fresh.load(fileName);
        } catch (const LoadFailure&) {
            loaded = false;
        }
        if (!loads.failures().empty()) note(loads.failures());
    }
    if (includesRead) {
        *includesRead = fresh.includedFiles;
        includesRead->insert(complained.begin(), complained.end());
        includesRead->erase(fileName);
    }
    if (loaded && problems.empty()) {
        std::string failures;
        startScenesBeforeTakeover(fresh, demo, failures);
        if (!failures.empty()) note(failures);
    }
    if (!loaded || !problems.empty()) {
        // The fresh demo's modules go; the old timeline gets its own back untouched.
        host.modules.clear();
        kept.giveBackTo(host);
        error += problems.empty() ? hostName(fileName) + ": the description does not load" : problems;
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return false;
    }
    demo.adoptTimelineOf(fresh);  // every scene's init ran already
    kept = {};                    // the old modules end here, after nothing refers to them any more
    return true;
}

}  // namespace demo
