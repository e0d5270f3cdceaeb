#include "script/debug_functions.h"
#include "data/printable_text.h"

#include <cstdio>
#include <string>

#include "script/script_host.h"

namespace script {

namespace {

// A failed assertion stops the entry point that is running (also when it fails inside a scene function
// that entry point called). The author is told once per assertion, not once per frame.
void testDebug(int condition, const std::string& message, const std::string& module, int line) {
    if (condition != 0) return;
    ScriptHost* host = ScriptHost::current();
    if (!host) return;
    if (host->activeContext) host->activeContext->Abort();
    host->assertFailed = true;
    ScriptModule* m = host->findModule(module);
    if (!m || m->reported.insert("assert|" + std::to_string(line)).second) {
        std::printf("SCRIPT: [%s] assertion failed, line %d: %s\n", data::printableName(module).c_str(), line,
                    data::printableName(message).c_str());
        std::fflush(stdout);
    }
}

void testDebugBool(bool condition, const std::string& message, const std::string& module, int line) {
    testDebug(condition ? 1 : 0, message, module, line);
}

void traceScriptInit(const std::string& scope) {
    if (ScriptHost* host = ScriptHost::current()) host->traceScope = scope;
}

void traceScript(int line) {
    if (ScriptHost* host = ScriptHost::current()) host->traceLine = line;
}

void traceScriptEnd() {
    if (ScriptHost* host = ScriptHost::current()) {
        host->traceScope.clear();
        host->traceLine = -1;
    }
}

}  // namespace

void registerDebugFunctions(Registrar& r) {
    r.function("void testDebug(int,string,string,int)", asFUNCTION(testDebug));
    // Conditions are comparisons, and the script language no longer turns a bool into an int.
    r.function("void testDebug(bool,string,string,int)", asFUNCTION(testDebugBool));
    r.function("void traceScriptInit(string)", asFUNCTION(traceScriptInit));
    r.function("void traceScript(int)", asFUNCTION(traceScript));
    r.function("void traceScriptEnd()", asFUNCTION(traceScriptEnd));
}

}  // namespace script
