// What the script host costs: preparing a scene (a fresh engine with the whole API plus the compilation of
// a typical scriplet), and the per-frame overhead of an entry point call over the bare engine call.
#include <benchmark/benchmark.h>

#include <string>

#include "script/api_table.h"
#include "script/script_host.h"

namespace {

// A scriplet of about 300 lines in the style of a scene: externs, globals, helpers and entry points.
std::string typicalScriplet() {
    std::string s =
        "extern float speed = 1.5f;\n"
        "extern vector3 offset = 0 1 0;\n"
        "extern color tint = 1 0.5 0.25 1;\n"
        "extern string label = scene;\n"
        "extern enum mode = SLOW:0,FAST:1;\n"
        "matrixStack stack;\n"
        "vectorN points(300);\n";
    for (int i = 0; i < 28; ++i) {
        std::string n = std::to_string(i);
        s += "vector3 pos" + n +
             "(0, 0, 0);\n"
             "float helper" +
             n +
             "(float t)\n"
             "{\n"
             "  vector3 a(t, " +
             n +
             ", 1);\n"
             "  vector3 b = a * 2.0 + offset;\n"
             "  matrix4 m; m.rotateAxis(vector3(0, 1, 0), t);\n"
             "  pos" +
             n +
             " = b * m;\n"
             "  if (mode == 1) return pos" +
             n +
             ".length() * speed;\n"
             "  return dot(a, b);\n"
             "}\n";
    }
    s += "void init() { for (int i = 0; i < 100; i++) points.set3(i, i, 0, 0); }\n"
         "void render(float t)\n{\n  float sum = 0;\n";
    for (int i = 0; i < 28; ++i) s += "  sum += helper" + std::to_string(i) + "(t);\n";
    s += "  stack.push(); stack.translate(sum, 0, 0); stack.pop();\n}\n";
    return s;
}

void BM_PrepareScene(benchmark::State& state) {
    const std::string source = typicalScriplet();
    script::ScriptHost host;
    int n = 0;
    for (auto _ : state) {
        std::string error;
        std::string name = "scene" + std::to_string(n++);
        if (!host.compile(name, source, error)) state.SkipWithError(error.c_str());
        state.PauseTiming();
        host.modules.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PrepareScene)->Unit(benchmark::kMillisecond);

void BM_RegisterApiOnly(benchmark::State& state) {
    for (auto _ : state) {
        asIScriptEngine* engine = script::createScriptEngine();
        state.PauseTiming();
        engine->ShutDownAndRelease();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RegisterApiOnly)->Unit(benchmark::kMillisecond);

const char* kEmptyRender = "void render(float t) {}\n";

void BM_CallEntryEmptyRender(benchmark::State& state) {
    script::ScriptHost host;
    std::string error;
    host.compile("s", kEmptyRender, error);
    host.time = 1.0f;
    for (auto _ : state) host.callEntry("s", script::EntryKind::Render);
}
BENCHMARK(BM_CallEntryEmptyRender);

void BM_CallEntryEmptyRenderNoWatchdog(benchmark::State& state) {
    script::ScriptHost host;
    host.scriptTimeoutSeconds = 0;
    std::string error;
    host.compile("s", kEmptyRender, error);
    for (auto _ : state) host.callEntry("s", script::EntryKind::Render);
}
BENCHMARK(BM_CallEntryEmptyRenderNoWatchdog);

void BM_BareExecuteEmptyRender(benchmark::State& state) {
    script::ScriptHost host;
    std::string error;
    host.compile("s", kEmptyRender, error);
    script::ScriptModule* m = host.findModule("s");
    asIScriptFunction* render = m->entryPoints[int(script::EntryKind::Render)];
    // A context of its own: the host's carries the watchdog's line callback, the bare call must not.
    asIScriptContext* context = m->engine->CreateContext();
    for (auto _ : state) {
        context->Prepare(render);
        context->SetArgFloat(0, 1.0f);
        context->Execute();
    }
    context->Release();
}
BENCHMARK(BM_BareExecuteEmptyRender);

}  // namespace

BENCHMARK_MAIN();
