/*
 * Checks how the timeline drives scene scriplets: init for every scene at load, then per frame
 * begin, preRender, render, postRender and end. Each pass runs over all active scenes before the
 * next one starts. Scenes go into a one-file demo with tags drop (30) and short (30.05), which is
 * loaded and started; frame() sets the host clock, renders once and returns that frame's calls.
 * Further tests cover inclusive scene ends, jumps in time, open-ended and disabled scenes, tag
 * overrides, current-scene values and the engine's set-time request.
 */
#include "demo/current_scene.h"
#include "demo/demo.h"
#include "engine/engine.h"
#include "demo_fixture.h"

namespace {

using test::callLog;
using test::DemoFixture;

class Timeline : public DemoFixture {
protected:
    // Loads a one-file demo whose scenes record their calls; `layers` as in the description.
    void loadScenes(const std::string& layers) {
        write("main.demo",
              "5\n{LAYER\n" + layers + "{TIMETAGS\ndrop 30\nshort 30.05\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n");
        ASSERT_TRUE(demo->load("main.demo")) << messages;
        demo->startScenes();
    }
    void scriplet(const std::string& tag) { write(tag + ".as", recordingScriplet(tag)); }
    std::string frame(float t) {
        callLog().clear();
        host->time = t;
        demo->renderFrame();
        return callLog();
    }
    // Replaces the '#' in the header with the number of setting lines, for example 2 for a start
    // tag and an end tag. A header without '#' makes replace throw std::out_of_range.
    static std::string scene(const std::string& header, const std::string& settings = "") {
        int count = 0;
        for (char c : settings) count += c == '\n';
        std::string h = header;
        h.replace(h.find('#'), 1, std::to_string(count));
        return "{SCENE\n" + h + "\n" + settings + "}SCENE\n";
    }
};

TEST_F(Timeline, PassOrderAcrossLayers) {
    for (const char* tag : {"a", "b", "c"}) scriplet(tag);
    loadScenes(scene("b b.as 5 50 # 0 0") + scene("a a.as 0 50 # 0 0") + "}LAYER\n{LAYER\n" +
               scene("c c.as 0 50 # 0 0") + "}LAYER\n");
    // b comes before a in the file, yet it is initialised and run after a, so the order within a
    // layer is not file order. The second frame has no begin because the scenes have already
    // started.
    EXPECT_EQ(callLog(), "a.init;b.init;c.init;");
    EXPECT_EQ(frame(10),
              "a.begin;a.pre;b.begin;b.pre;c.begin;c.pre;a.render;b.render;c.render;a.post;b.post;c.post;");
    EXPECT_EQ(frame(11), "a.pre;b.pre;c.pre;a.render;b.render;c.render;a.post;b.post;c.post;");
}

TEST_F(Timeline, BothEndsCountAndEndComesOnceTheTimeIsOver) {
    scriplet("a");
    loadScenes(scene("a a.as 10 20 # 0 0") + "}LAYER\n");
    struct Step {
        float t;
        const char* calls;
    };
    // At 9.99 nothing runs, and 20 still counts as inside. At 20.001 the scene is past its end, so
    // end runs once with no other pass, and 25 stays silent.
    const Step steps[] = {
        {9.99f, ""},
        {10, "a.begin;a.pre;a.render;a.post;"},
        {20, "a.pre;a.render;a.post;"},
        {20.001f, "a.end;"},
        {25, ""},
        {15, "a.begin;a.pre;a.render;a.post;"},  // back into the scene from after its end
        {5, ""},                                 // back before its start: no end
        {12, "a.pre;a.render;a.post;"},          // and no second begin
        {30, "a.end;"},
    };
    for (const Step& s : steps) EXPECT_EQ(frame(s.t), s.calls) << "t = " << s.t;
}

// From 5 to 25 the scene is never seen active, so neither begin nor end is owed.
TEST_F(Timeline, JumpingOverAWholeSceneCallsNeitherBeginNorEnd) {
    scriplet("a");
    loadScenes(scene("a a.as 10 20 # 0 0") + "}LAYER\n");
    EXPECT_EQ(frame(5), "");
    EXPECT_EQ(frame(25), "");
}

TEST_F(Timeline, OpenEndedScenesNeverEndAndReportNoProgress) {
    scriplet("a");
    // An end of −1 leaves the scene open; at 1 it has not started yet, since its start is 2.
    loadScenes(scene("a a.as 2 -1 # 0 0") + "}LAYER\n");
    frame(1);
    EXPECT_EQ(frame(1000), "a.begin;a.pre;a.render;a.post;");
    EXPECT_EQ(frame(100000), "a.pre;a.render;a.post;");
    EXPECT_EQ(demo::demoState.currentScene.progress, 0);
}

TEST_F(Timeline, DisabledScenesAreInitialisedAndNothingElse) {
    scriplet("a");
    // The __disabled setting keeps the scene out of every frame after init.
    loadScenes(scene("a a.as 0 10 # 0 0", "__disabled 1\n") + "}LAYER\n");
    EXPECT_EQ(callLog(), "a.init;");
    EXPECT_EQ(frame(5), "");
}

TEST_F(Timeline, EveryRenderOfAFrameSeesTheSameTime) {
    write("t1.as", "void render(float t) { record('t1=' + t); }\n");
    write("t2.as", "void render(float t) { record('t2=' + t); }\n");
    loadScenes(scene("t1 t1.as 0 10 # 0 0") + "}LAYER\n{LAYER\n" + scene("t2 t2.as 0 10 # 0 0") + "}LAYER\n");
    EXPECT_EQ(frame(2.5f), "t1=2.5;t2=2.5;");
}

TEST_F(Timeline, TagOverridesMoveScenesUnlessTooShort) {
    scriplet("a");
    scriplet("b");
    loadScenes(scene("a a.as 0 5 # 0 0", "script_tag_end drop\n") +
               scene("b b.as 0 5 # 0 0", "script_tag_start short\nscript_tag_end drop\n") + "}LAYER\n");
    // b's tags would give 30.05 to 30, so b keeps 0 to 5. a now ends at 30, so at 10 it begins; b
    // is past its end without ever having begun, so it gets no end call.
    EXPECT_EQ(frame(10), "a.begin;a.pre;a.render;a.post;") << "a now ends at its tag";
    const demo::Scene& a = demo->findScene("a");
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.end, 30);
    const demo::Scene& b = demo->findScene("b");
    EXPECT_EQ(b.start, 0) << "30.05 .. 30 is not more than 0.1 s long";
    EXPECT_EQ(b.end, 5);
}

TEST_F(Timeline, CurrentSceneValuesDuringCalls) {
    write("q.as", "void render(float t) {}\n");
    loadScenes(scene("q q.as 10 20 # 0 0") + "}LAYER\n");
    frame(12.5f);
    EXPECT_EQ(demo::demoState.currentScene.name, "q");
    // Progress is (12.5 − 10) / (20 − 10) = 0.25.
    EXPECT_FLOAT_EQ(demo::demoState.currentScene.progress, 0.25f);
    EXPECT_FLOAT_EQ(demo::demoState.currentScene.start, 10);
    EXPECT_FLOAT_EQ(demo::demoState.currentScene.end, 20);
}

// The frame's time is where startMusic finds the time to continue from once its music has loaded; a
// jump a scene asked for earlier in the frame keeps its own time through the later scenes' calls.
TEST_F(Timeline, EachCallLeavesTheFrameTimeForTheClockUnlessAJumpWasAsked) {
    write("jump.as", "void begin() { demoSetTime(20); }\nvoid render(float t) {}\n");
    scriplet("a");
    scriplet("b");
    loadScenes(scene("a a.as 0 50 # 0 0") + scene("jump jump.as 10 50 # 0 0") + "}LAYER\n{LAYER\n" +
               scene("b b.as 0 50 # 0 0") + "}LAYER\n");
    engine.setTimeRequested = false;
    // At 7.5 the jump scene, which starts at 10, is inactive, so no request is made and the value
    // is the frame time. At 10 its begin asks for 20, and the later scenes of that frame leave it
    // standing.
    frame(7.5f);
    EXPECT_FALSE(engine.setTimeRequested);
    EXPECT_EQ(engine.setTimeValue, 7.5f);
    frame(10);
    EXPECT_TRUE(engine.setTimeRequested);
    EXPECT_EQ(engine.setTimeValue, 20) << "scene b ran after the jump was asked";
    // Resets the engine so it does not keep this test's request.
    engine.setTimeRequested = false;
    engine.setTimeValue = 0;
}

TEST(SceneActivity, BothEndsInclusive) {
    demo::Scene s;
    s.start = 10;
    s.end = 20;
    EXPECT_TRUE(s.activeAt(10));
    EXPECT_TRUE(s.activeAt(20));
    EXPECT_FALSE(s.activeAt(20.001f));
    EXPECT_FALSE(s.activeAt(9.999f));
    s.end = -1;
    EXPECT_TRUE(s.activeAt(1e9f));
}

}  // namespace
