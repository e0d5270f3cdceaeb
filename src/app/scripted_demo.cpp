/*
 * Builds the script host and its demo, and registers that demo as the script demo for as long as
 * this object lives. It passes loading, timing, music and frame calls to the demo and to the audio
 * functions. loadDescription must run before enableLiveReload, which reuses the stored name.
 */
#include "app/scripted_demo.h"

#include "app/demo_files.h"
#include "app/game_pad_input.h"
#include "app/live_reload.h"
#include "app/loader_screen.h"
#include "app/script_apis.h"
#include "audio/music.h"
#include "audio/music_preload.h"
#include "data/database.h"
#include "demo/demo.h"
#include "demo/demo_state.h"
#include "engine/engine.h"
#include "script/script_host.h"

namespace app {

ScriptedDemo::ScriptedDemo() {
    // Installed first, so the registration table is full before the host and the demo exist.
    installScriptApis();
    host_ = std::make_unique<script::ScriptHost>();
    demo_ = std::make_unique<demo::Demo>(host_.get());
    demo::demoState.scriptDemo = demo_.get();
    // The music the scriplets name decodes while the rest of the demo loads.
    demo_->onScripletRead = [](const std::string& scene, const std::string&, const std::string& source) {
        // Each music a scriplet names is preloaded from its scene's script folder.
        for (const std::string& music : audio::musicNamedIn(source))
            audio::preloadMusic(music, sceneScriptDir(scene));
    };
}

ScriptedDemo::~ScriptedDemo() {
    demo::demoState.scriptDemo = nullptr;
}

bool ScriptedDemo::loadDescription(const std::string& name) {
    descriptionName_ = name;
    return demo_->load(name);
}

void ScriptedDemo::prepare() {
    // The hook goes in before startScenes so that preparation moves the loader bar; 1.0 then shows
    // the bar full.
    demo_->showLoadingProgress = drawLoaderScreen;
    demo_->startScenes();
    drawLoaderScreen(1.0f);
}

void ScriptedDemo::positionMusic(float seconds) {
    audio::seekMusic(seconds);
}

void ScriptedDemo::setTime(float seconds) {
    host_->time = seconds;
}

std::vector<float> ScriptedDemo::timeTags() const {
    std::vector<float> times;
    for (const auto& [name, seconds] : demo_->timeTags) times.push_back(seconds);
    return times;
}

void ScriptedDemo::pauseMusic(bool paused) {
    audio::pauseMusic(paused);
}

void ScriptedDemo::setMusicSpeed(double speed) {
    audio::setMusicSpeed(speed);
}

void ScriptedDemo::enableLiveReload() {
    reload_ = std::make_unique<LiveReload>(*demo_, *engine.database, descriptionName_);
}

void ScriptedDemo::renderFrame() {
    // Changed files are loaded again before this frame's input and render.
    if (reload_) reload_->poll();
    readGamePads();
    demo_->renderFrame();
}

}  // namespace app
