// The timeline's cost per frame with 200 active script scenes whose render does nothing, against the 200
// bare entry-point calls it makes. Goal: the timeline adds at most 30%.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "common/interleaved_ratio.h"
#include "data/database_filesystem.h"
#include "demo/demo.h"
#include "demo/utility_library.h"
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

}  // namespace

int main() {
    Fixture& f = fixture();
    const bench::Side ours{"timeline frame", [&](int64_t frames) {
                               for (int64_t i = 0; i < frames; ++i) f.demo->renderFrame();
                           }};
    std::vector<std::string> names;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal + string concatenation here.
    for (int i = 0; i < kScenes; ++i) names.emplace_back("s") += std::to_string(i);
    const bench::Side floor{"200 bare render calls", [&](int64_t frames) {
                                for (int64_t i = 0; i < frames; ++i)
                                    for (const std::string& name : names)
                                        f.host->callEntry(name, script::EntryKind::Render);
                            }};
    // Thread CPU time: both sides are script calls on this thread alone, nothing waits for another thread
    // or the disk, so the thread's CPU time is the whole cost, without the time other processes hold the
    // core.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    // While other processes load the machine the frame slows more than the bare calls (pairs up to 2x
    // apart, where calm pairs agree within a few percent); 120 pairs (about 12 s) keep the median within
    // a few percent from run to run.
    plan.repetitions = 120;
    bench::measureRatio("timeline: 200 scenes vs bare calls", ours, floor, plan, bench::Goal::atMost(1.30));
    return 0;
}
