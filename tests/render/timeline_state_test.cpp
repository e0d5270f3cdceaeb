// The timeline gives every scene a clean slate through the tracked stacks: a scene's tracked changes and
// the lights it switched on are gone before the next scene runs.

#include "render_fixture.h"

namespace render::testing {
namespace {

class TimelineState : public RenderApiTest {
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
    EXPECT_EQ(stateStacks()->lights.current & 0x08, 0) << "the enable set agrees with the device";
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(renderState(D3DRS_CULLMODE), DWORD(D3DCULL_CCW));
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

}  // namespace
}  // namespace render::testing
