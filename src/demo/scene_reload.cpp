#include "demo/scene_reload.h"

#include "demo/demo.h"
#include "script/script_host.h"

namespace demo {

bool reloadScene(Demo& demo, const std::string& sceneName, const std::string& source, std::string& error,
                 const std::string& fileName) {
    Scene& scene = demo.findScene(sceneName);
    if (&scene == &demo.nullScene || !demo.host) {
        error += "no scene " + sceneName;
        return false;
    }
    script::ScriptHost& host = *demo.host;
    // The compiler gives a new module the pending values of its scene, as at load time: the old module's
    // values (the description's settings and later setExtern calls) go there for the length of the
    // compile. The old module is left untouched, so it can keep running if the new one does not compile.
    if (script::ScriptModule* old = host.findModule(sceneName)) host.pendingExterns[sceneName] = old->externs;
    if (!host.compile(sceneName, source, error, fileName)) {
        host.pendingExterns.erase(sceneName);
        if (error.empty()) error = "the scriplet cannot be compiled";
        return false;
    }
    scene.compiled = true;
    scene.initDone = false;
    scene.begun = false;
    return true;
}

}  // namespace demo
