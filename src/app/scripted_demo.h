#pragma once
// `ScriptedDemo`: the played demo of a demo description: the script host, the demo bound to it with its
// timeline, and its music. Constructed once the device exists, in start-up order.

#include <memory>
#include <string>

#include "app/played_demo.h"

namespace script {
class ScriptHost;
}
namespace demo {
class Demo;
}

namespace app {

class LiveReload;

class ScriptedDemo : public PlayedDemo {
public:
    ScriptedDemo();
    ~ScriptedDemo() override;

    bool loadDescription(const std::string& name) override;
    void prepare() override;
    void setTime(float seconds) override;
    void positionMusic(float seconds) override;
    void renderFrame() override;
    std::vector<float> timeTags() const override;
    void pauseMusic(bool paused) override;
    void setMusicSpeed(double speed) override;

    // Watches the demo's files from now on and loads changed ones again (loose demos only).
    void enableLiveReload();
    LiveReload* liveReload() { return reload_.get(); }

    script::ScriptHost& host() { return *host_; }
    demo::Demo& demo() { return *demo_; }

private:
    std::unique_ptr<script::ScriptHost> host_;
    std::unique_ptr<demo::Demo> demo_;
    std::unique_ptr<LiveReload> reload_;
    std::string descriptionName_;
};

}  // namespace app
