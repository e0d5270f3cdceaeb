// What the script host costs: preparing a scene (a fresh engine with the whole API plus the compilation of
// a typical scriplet), and the per-frame overhead of an entry point call over the bare engine call. The
// overhead ratios have no goal; they are shown for information.
#include <benchmark/benchmark.h>

#include <string>

#include "common/interleaved_ratio.h"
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

// A host with one scene whose render does nothing; `watchdog` false turns the call watchdog off.
struct EmptyRenderScene {
    script::ScriptHost host;
    explicit EmptyRenderScene(bool watchdog) {
        if (!watchdog) host.scriptTimeoutSeconds = 0;
        std::string error;
        host.compile("s", kEmptyRender, error);
    }
    void call(int64_t times) {
        for (int64_t i = 0; i < times; ++i) host.callEntry("s", script::EntryKind::Render);
    }
};

// The floor: the engine's own call of the same function, on a context of its own (the host's carries the
// watchdog's line callback, the bare call must not).
class BareExecute {
public:
    BareExecute() {
        std::string error;
        host_.compile("s", kEmptyRender, error);
        script::ScriptModule* m = host_.findModule("s");
        render_ = m->entryPoints[int(script::EntryKind::Render)];
        context_ = m->engine->CreateContext();
    }
    ~BareExecute() { context_->Release(); }
    BareExecute(const BareExecute&) = delete;
    BareExecute& operator=(const BareExecute&) = delete;

    void call(int64_t times) {
        for (int64_t i = 0; i < times; ++i) {
            context_->Prepare(render_);
            context_->SetArgFloat(0, 1.0f);
            context_->Execute();
        }
    }

private:
    script::ScriptHost host_;
    asIScriptFunction* render_ = nullptr;
    asIScriptContext* context_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    EmptyRenderScene watched(true), unwatched(false);
    watched.host.time = 1.0f;
    BareExecute bare;
    const bench::Side floor{"bare Prepare, SetArgFloat, Execute", [&](int64_t calls) { bare.call(calls); }};
    // Thread CPU time: the calls run on this thread alone and the watchdog starts no thread, so the
    // thread's CPU time is the whole cost, without the time other processes hold the core.
    // While other processes load the machine both sides slow, the host's call more (pairs then give 1.55
    // where calm ones give 1.45), so the median depends on how much of the run was busy; 120 pairs
    // (about 12 s per ratio) spread it over more of the machine's busy and calm spells than 60 did.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 120;
    bench::measureRatio("script: entry call vs bare execute",
                        {"callEntry, empty render", [&](int64_t calls) { watched.call(calls); }}, floor, plan,
                        bench::Goal::none());
    bench::measureRatio(
        "script: entry call, no watchdog, vs bare",
        {"callEntry, empty render, no watchdog", [&](int64_t calls) { unwatched.call(calls); }}, floor, plan,
        bench::Goal::none());
    return 0;
}
