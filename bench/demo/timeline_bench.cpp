// The timeline's cost per frame with 200 active script scenes whose render does nothing, against the 200
// bare entry-point calls it makes. Goal: the timeline adds at most 30%.

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/ratio_reporter.h"
#include "data/database_filesystem.h"
#include "demo/demo.h"
#include "demo/utility_library.h"
#include "engine/engine.h"
#include "script/script_host.h"

namespace {

constexpr int kScenes = 200;

struct Fixture {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "dp-bench-timeline";
    data::ZorDatabaseFilesystem store;
    std::unique_ptr<script::ScriptHost> host;
    std::unique_ptr<demo::Demo> demo;

    Fixture() {
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::ofstream("empty.as") << "void render(float t) {}\n";
        std::ofstream description("main.demo");
        description << "5\n{LAYER\n";
        for (int i = 0; i < kScenes; ++i)
            description << "{SCENE\ns" << i << " empty.as 0 1000 0 0 0\n}SCENE\n";
        description << "}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n";
        description.close();
        demo::installScriptApi();
        engine.database = &store;
        host = std::make_unique<script::ScriptHost>();
        demo = std::make_unique<demo::Demo>(host.get());
        if (!demo->load("main.demo")) std::abort();
        demo->startScenes();
        host->time = 10;
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void TimelineFrame(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) f.demo->renderFrame();
    state.SetItemsProcessed(state.iterations() * kScenes);
}

void BareRenderCalls(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<std::string> names;
    for (int i = 0; i < kScenes; ++i) names.push_back("s" + std::to_string(i));
    for (auto _ : state)
        for (const std::string& name : names) f.host->callEntry(name, script::EntryKind::Render);
    state.SetItemsProcessed(state.iterations() * kScenes);
}

BENCHMARK(TimelineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRenderCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"TimelineFrame", "BareRenderCalls"}}, 1.30);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
