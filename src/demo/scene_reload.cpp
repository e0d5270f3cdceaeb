#include "demo/scene_reload.h"

#include "demo/demo.h"
#include "engine/fatal_error.h"
#include "script/script_host.h"

namespace demo {
namespace {

// The scene's running module, out of the host while its successor compiles and starts, so that a failure
// puts it back as it was: its globals, objects and extern values untouched.
class KeptModule {
public:
    KeptModule(script::ScriptHost& host, const std::string& sceneName) : host_(host), name_(sceneName) {
        auto found = host.modules.find(sceneName);
        if (found == host.modules.end()) return;
        module_ = std::move(found->second);
        host.modules.erase(found);
        ++host.moduleGeneration;
    }
    const script::ScriptModule* module() const { return module_.get(); }
    void putBack() {
        host_.modules.erase(name_);  // the successor, when it got that far
        if (module_) host_.modules[name_] = std::move(module_);
        ++host_.moduleGeneration;
    }

private:
    script::ScriptHost& host_;
    std::string name_;
    std::unique_ptr<script::ScriptModule> module_;
};

}  // namespace

bool reloadScene(Demo& demo, const std::string& sceneName, const std::string& source, std::string& error,
                 const std::string& fileName) {
    Scene& scene = demo.findScene(sceneName);
    if (&scene == &demo.nullScene || !demo.host) {
        error += "no scene " + sceneName;
        return false;
    }
    script::ScriptHost& host = *demo.host;
    KeptModule previous(host, sceneName);
    // The compiler gives a new module the pending values of its scene, as at load time: the old module's
    // values (the description's settings and later setExtern calls) go there for the length of the
    // compile.
    if (previous.module()) host.pendingExterns[sceneName] = previous.module()->externs;
    // The new version's global initialisers and init run here rather than on the next frame, so that a
    // file they ask for and cannot have fails the reload instead of the player.
    const bool wasCompiled = scene.compiled;
    scene.compiled = true;
    const bool playsInit = scene.isScriptScene();  // a disabled scene starts when enabled, as before
    scene.compiled = wasCompiled;
    RecoverableLoadFailures loads;
    bool compiled = false;
    try {
        compiled = host.compile(sceneName, source, error, fileName);
        if (compiled && loads.failures().empty() && playsInit) demo.initScene(scene, host.time);
    } catch (const LoadFailure&) {
        // Raised outside a script call; `loads` has the report.
    }
    if (!compiled || !loads.failures().empty()) {
        host.pendingExterns.erase(sceneName);
        previous.putBack();
        if (!loads.failures().empty()) error += (error.empty() ? "" : "\n") + loads.failures();
        if (error.empty()) error = "the scriplet cannot be compiled";
        return false;
    }
    scene.compiled = true;
    scene.initDone = playsInit;
    scene.begun = false;
    return true;
}

}  // namespace demo
