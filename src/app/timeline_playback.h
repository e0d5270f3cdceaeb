#pragma once
// The playback of a demo description: the script host, the demo bound to it and its timeline.

#include <memory>

#include "app/playback.h"

class ScriptHost;
namespace demo {
class Demo;
}

class TimelinePlayback : public Playback {
public:
    TimelinePlayback();
    ~TimelinePlayback() override;

    bool loadDescription(const std::string& name) override;
    void prepare() override;
    void setTime(float seconds) override;
    void repositionMusic(float seconds) override;
    void seekMusic(float seconds) override;
    void renderFrame() override;

    ScriptHost& host() { return *host_; }
    demo::Demo& demo() { return *demo_; }

private:
    std::unique_ptr<ScriptHost> host_;
    std::unique_ptr<demo::Demo> demo_;
};
