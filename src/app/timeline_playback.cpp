/*
 * Builds a script host and its demo and registers the demo through setScriptDemo until
 * destruction. It passes loading, time and frame calls to the demo; both music calls seek the
 * music.
 */
#include "app/timeline_playback.h"

#include "app/game_pad_input.h"
#include "app/loader_screen.h"
#include "app/script_apis.h"
#include "audio/music.h"
#include "demo/utility_library.h"
#include "demo/demo.h"
#include "script/script_host.h"

TimelinePlayback::TimelinePlayback() {
    installScriptApis();
    host_ = std::make_unique<ScriptHost>();
    demo_ = std::make_unique<demo::Demo>(host_.get());
    demo::setScriptDemo(demo_.get());
}

TimelinePlayback::~TimelinePlayback() { demo::setScriptDemo(nullptr); }

bool TimelinePlayback::loadDescription(const std::string& name) { return demo_->load(name); }

void TimelinePlayback::prepare() {
    // The loader hook is set before the scenes start so the bar moves during preparation, and is
    // then drawn full.
    demo_->showLoadingProgress = drawLoaderScreen;
    demo_->startScenes();
    drawLoaderScreen(1.0f);
}

void TimelinePlayback::repositionMusic(float seconds) { audio::seekMusic(seconds); }

void TimelinePlayback::seekMusic(float seconds) { audio::seekMusic(seconds); }

void TimelinePlayback::setTime(float seconds) { host_->time = seconds; }

void TimelinePlayback::renderFrame() {
    readGamePads();
    demo_->renderFrame();
}
