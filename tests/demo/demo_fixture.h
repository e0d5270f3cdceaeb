#pragma once
// A scratch demo directory served by a directory store, a script host and a `Demo`, with a script
// function "void record(const string &in)" that appends to one log shared by every scene, so tests see
// the order of calls across scenes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../common/call_log.h"
#include "../data/test_files.h"
#include "data/database_filesystem.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "demo/utility_library.h"
#include "engine/engine.h"
#include "script/api_table.h"
#include "script/registrar.h"
#include "script/script_host.h"

namespace test {

inline void registerRecording(script::Registrar& r) {
    demo::registerUtilityLibrary(r);
    registerRecordFunction(r);
}

class DemoFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static bool installed = false;
        if (!installed) script::installRegistration(script::ApiStep::UtilityLibrary, registerRecording);
        installed = true;
        callLog().clear();
        engine.database = &store;
        host = std::make_unique<script::ScriptHost>();
        demo = std::make_unique<demo::Demo>(host.get());
        demo::demoState.scriptDemo = demo.get();
        messages.clear();
        demo->onLoadMessage = [this](const std::string&, const std::string& m) { messages += m; };
    }
    void TearDown() override {
        demo::demoState.scriptDemo = nullptr;
        demo.reset();
        host.reset();
        engine.database = nullptr;
    }

    void write(const std::string& name, const std::string& text) { writeFile(dir / name, text); }

    // A scriplet whose entry points record "<tag>.<entry>" (time-taking ones add the time).
    static std::string recordingScriplet(const std::string& tag) {
        return "void init() { record('" + tag +
               ".init'); }\n"
               "void begin() { record('" +
               tag +
               ".begin'); }\n"
               "void preRender(float t) { record('" +
               tag +
               ".pre'); }\n"
               "void render(float t) { record('" +
               tag +
               ".render'); }\n"
               "void postRender(float t) { record('" +
               tag +
               ".post'); }\n"
               "void end() { record('" +
               tag + ".end'); }\n";
    }

    // The names of a layer's scenes, in order, joined by spaces.
    std::string layerNames(size_t layer) const {
        std::string out;
        for (const auto& scene : demo->layers.at(layer)) out += (out.empty() ? "" : " ") + scene.name;
        return out;
    }

    TempDir dir;
    CurrentDir cd{dir.path()};
    data::ZorDatabaseFilesystem store;
    std::unique_ptr<script::ScriptHost> host;
    std::unique_ptr<demo::Demo> demo;
    std::string messages;
};

}  // namespace test
