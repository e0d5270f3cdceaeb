// The timeline gives every scene a clean slate through the tracked stacks: a scene's tracked changes and
// the lights it switched on are gone before the next scene runs.

#include "timeline_render_fixture.h"

namespace demo::testing {
namespace {

class TimelineState : public TimelineRenderTest {
protected:
    void load(const std::string& scenes) {
        write("main.demo", "5\n{LAYER\n" + scenes + "}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n");
        ASSERT_TRUE(demo->load("main.demo")) << messages;
        demo->startScenes();
    }
    static std::string scene(const std::string& name) {
        return "{SCENE\n" + name + " " + name + ".as 0 100 0 0 0\n}SCENE\n";
    }
    std::string frame(float t) {
        test::callLog().clear();
        host->time = t;
        demo->renderFrame();
        return test::callLog();
    }
};

TEST_F(TimelineState, ASceneSeesNoneOfThePreviousScenesTrackedChanges) {
    // Scene a changes the cull mode in preRender and the blend in render, and switches light 3 on; scene
    // b records what it finds in its own preRender.
    write("a.as",
          "void preRender(float t) { drawOp_noCull(); enableLight(3, 1); }\n"
          "void render(float t) { blendOp_additiveBlending(); }\n");
    write("b.as",
          "void preRender(float t) { recordRenderState(22); recordRenderState(27); record('' +"
          " getLightEnabled(3)); }\nvoid render(float t) {}\n");
    load(scene("a") + scene("b"));
    const std::string cullDefault = std::to_string(D3DCULL_CCW);
    EXPECT_EQ(frame(1), cullDefault + ";0;1;") << "preRender changes are undone before the next scene";
    int32_t on = 1;
    device->GetLightEnable(3, &on);
    EXPECT_EQ(on, 0) << "the light a scene switched on is off again after it";
    EXPECT_EQ(frame(2), cullDefault + ";0;1;") << "render changes are undone by the next frame";
    EXPECT_EQ(render::renderState.stacks->lights.current & 0x08, 0)
        << "the enable set agrees with the device";
    EXPECT_EQ(deviceRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(deviceRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
}

TEST_F(TimelineState, AnUnmatchedScriptPushStopsTheTimelinesPopAtItsMark) {
    write("a.as",
          "void preRender(float t) { drawOp_CWCull(); pushRenderState(); drawOp_noCull(); }\n"
          "void render(float t) {}\n");
    write("b.as", "void preRender(float t) { recordRenderState(22); }\nvoid render(float t) {}\n");
    load(scene("a") + scene("b"));
    // The pop after a walks back to a's own mark only: the change before it stays for b.
    EXPECT_EQ(frame(1), std::to_string(D3DCULL_CW) + ";");
}

// The colour a script sets is the one the next frame is cleared to (the clear comes before the scenes).
TEST_F(TimelineState, TheNextFrameIsClearedToTheColourAScriptSet) {
    EXPECT_EQ(&demo->clearColor[0], &render::renderState.clearColor[0])
        << "the frame clears with the same record";
    write("a.as", "void render(float t) { setClearColor(color(1, 0.5, 0, 1)); }\n");
    load(scene("a"));
    frame(1);
    frame(2);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(device->readRenderTarget(rgba, width, height));
    // 0.5 of 255 truncated to a byte.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 127);
    EXPECT_EQ(rgba[2], 0);
    render::renderState.clearColor[1] = render::renderState.clearColor[2] = 0;
    render::renderState.clearColor[3] = 64;
}

}  // namespace
}  // namespace demo::testing
