#pragma once
// Shared helpers of the script host tests: compile a scriplet into a fresh host and read its globals.

#include <gtest/gtest.h>

#include <string>

#include "script/script_host.h"

namespace script_test {

// Compiles `source` as scene `scene`; fails the test with the compiler's text when it does not build.
inline script::ScriptModule& compileOk(script::ScriptHost& host, const std::string& scene,
                                       const std::string& source) {
    std::string error;
    bool ok = host.compile(scene, source, error);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(error, "");
    script::ScriptModule* m = host.findModule(scene);
    if (!m) throw std::runtime_error("scene " + scene + " did not compile: " + error);
    return *m;
}

template <class T>
T& global(script::ScriptModule& m, const char* name) {
    int index = m.module->GetGlobalVarIndexByName(name);
    if (index < 0) throw std::runtime_error(std::string("no global ") + name);
    return *static_cast<T*>(m.module->GetAddressOfGlobalVar(static_cast<asUINT>(index)));
}

// Runs `void name()` of the module once in a fresh context; returns the engine's execution result.
inline int run(script::ScriptModule& m, const char* name) {
    asIScriptFunction* f = m.module->GetFunctionByName(name);
    if (!f) throw std::runtime_error(std::string("no function ") + name);
    asIScriptContext* ctx = m.engine->CreateContext();
    ctx->Prepare(f);
    int r = ctx->Execute();
    if (r == asEXECUTION_EXCEPTION) std::printf("exception: %s\n", ctx->GetExceptionString());
    ctx->Release();
    return r;
}

// The smallest scriplet that compiles: the render entry point and whatever the test adds.
inline std::string scriplet(const std::string& body) {
    return body + "\nvoid render(float t) {}\n";
}

}  // namespace script_test
