// What live reload costs for one changed scriplet in a demo of 200 scenes, each with a scriplet of its
// own, against compiling that scriplet alone. Goal: at most 1.5 times the time.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/interleaved_ratio.h"
#include "data/database_filesystem.h"
#include "demo/demo.h"
#include "demo/scene_reload.h"
#include "demo/utility_library.h"
#include "engine/engine.h"
#include "script/script_host.h"

namespace {

// Each scene gets its own scriplet file s<i>.as, so reloading s100 replaces one of 200 distinct
// scripts rather than a script every scene shares.
constexpr int kScenes = 200;

// A scriplet of the size authors edit: externs, a few functions, some arithmetic.
std::string scriplet(int variant) {
    // The variant only shifts the constant inside each sin call, so every variant has the same
    // shape and size; scriplet(3) writes i + 3 in wave0 up to i + 8 in wave5.
    std::string text = "extern float speed = 1;\nextern float size = 2;\nfloat phase;\n";
    for (int f = 0; f < 6; ++f)
        text += "float wave" + std::to_string(f) +
                "(float t) {\n  float v = 0;\n  for (int i = 0; i < 4; i++)\n"
                "    v += sin(t * speed * (i + " +
                std::to_string(f + variant) + ")) * size;\n  return v;\n}\n";
    // render calls only wave0 and wave5; the other four waves are compiled but never reached from
    // it.
    return text + "void init() { phase = 0; }\nvoid render(float t) { phase = wave0(t) + wave5(t); }\n";
}

// Writes the scene files and the description into a temporary directory, then installs the script
// API, points engine.database at the filesystem store, builds the host and the demo, loads it and
// starts its scenes, in that order.
struct Fixture {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "dp-bench-scene-reload";
    data::ZorDatabaseFilesystem store;
    std::unique_ptr<script::ScriptHost> host;
    std::unique_ptr<demo::Demo> demo;

    Fixture() {
        std::filesystem::create_directories(dir);
        // The description names scene files by relative path, so the working directory must be the
        // temporary directory before load.
        std::filesystem::current_path(dir);
        std::ofstream description("main.demo");
        description << "5\n{LAYER\n";
        for (int i = 0; i < kScenes; ++i) {
            std::ofstream("s" + std::to_string(i) + ".as") << scriplet(i);
            // Scene 7 becomes "s7 s7.as 0 1000 1 0 0" followed by "speed 3", which names one of
            // the scriplet's externs.
            description << "{SCENE\ns" << i << " s" << i << ".as 0 1000 1 0 0\nspeed 3\n}SCENE\n";
        }
        description << "}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n";
        // Closed before load so the whole description is on disk when the loader opens it.
        description.close();
        demo::installScriptApi();
        engine.database = &store;
        host = std::make_unique<script::ScriptHost>();
        demo = std::make_unique<demo::Demo>(host.get());
        // A failed load aborts, so no ratio is reported for a demo that did not load.
        if (!demo->load("main.demo")) std::abort();
        demo->startScenes();
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
};

}  // namespace

int main() {
    Fixture f;
    // Every reload and every compile uses this same text, variant 1000, which differs from all 200
    // loaded scriplets (variants 0 to 199).
    const std::string changed = scriplet(1000);
    const bench::Side ours{"reload one scene of 200", [&](int64_t units) {
                               for (int64_t i = 0; i < units; ++i) {
                                   std::string error;
                                   // After the first call s100 already holds this text, so later
                                   // calls reload the same source again.
                                   if (!demo::reloadScene(*f.demo, "s100", changed, error)) std::abort();
                               }
                           }};
    const bench::Side floor{"compile the scriplet alone", [&](int64_t units) {
                                for (int64_t i = 0; i < units; ++i) {
                                    std::string error;
                                    // Compiled under the name "alone", outside any scene, so this
                                    // side times only the compilation that a reload also has to
                                    // do.
                                    if (!f.host->compile("alone", changed, error)) std::abort();
                                }
                            }};
    // Thread CPU time: compiling runs on this thread alone.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 20;
    // The ratio is the reload side over the compile side, and the goal allows at most 1.5.
    bench::measureRatio("demo: reload one scriplet in a 200-scene demo vs compiling it alone", ours, floor,
                        plan, bench::Goal::atMost(1.5));
    return 0;
}
