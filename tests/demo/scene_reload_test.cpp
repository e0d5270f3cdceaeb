// A scene's scriplet swapped while the demo plays: the new version runs init (during the reload) and
// begin again at the current time and keeps the extern values; a version that does not compile leaves the old
// one running.

#include "demo/scene_reload.h"

#include "demo_fixture.h"

namespace {

// Loads a one-scene demo (scene a, 0 to 50 s) and starts it. The scriplet's extern speed defaults
// to 1, while the description sets it to 2.5.
class SceneReload : public test::DemoFixture {
protected:
    void SetUp() override {
        DemoFixture::SetUp();
        write("a.as", "extern float speed = 1;\n" + recordingScriplet("a"));
        // The fourth header field counts the setting lines that follow; here it is the single line
        // speed 2.5.
        write("main.demo",
              "5\n{LAYER\n{SCENE\na a.as 0 50 1 0 0\nspeed 2.5\n}SCENE\n}LAYER\n"
              "{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n");
        ASSERT_TRUE(demo->load("main.demo")) << messages;
        demo->startScenes();
    }
    // Clears the shared call log, sets the host clock to t and renders one frame, so the returned
    // string holds only that frame's calls.
    std::string frame(float t) {
        test::callLog().clear();
        host->time = t;
        demo->renderFrame();
        return test::callLog();
    }
};

TEST_F(SceneReload, TheNewVersionStartsAtTheCurrentTimeWithTheExternValues) {
    // The frame at 5 enters the scene and calls begin, so the frame at 6 shows only the steady
    // passes.
    frame(5);
    EXPECT_EQ(frame(6), "a.pre;a.render;a.post;");
    std::string error;
    test::callLog().clear();
    ASSERT_TRUE(demo::reloadScene(*demo, "a", "extern float speed = 1;\n" + recordingScriplet("v2"), error))
        << error;
    EXPECT_EQ(test::callLog(), "v2.init;") << "init runs within the reload, which can still be undone there";
    EXPECT_EQ(frame(6.5f), "v2.begin;v2.pre;v2.render;v2.post;");
    EXPECT_EQ(frame(7), "v2.pre;v2.render;v2.post;");
    std::string speed;
    ASSERT_TRUE(host->getExternText("a", "speed", speed));
    EXPECT_EQ(speed, "2.5") << "the description's value, not the scriplet's default";
}

TEST_F(SceneReload, ABrokenVersionLeavesTheOldOneRunningAndSaysWhere) {
    frame(5);
    std::string error;
    // The syntax error is on the source's first row, so the message must name row 1.
    EXPECT_FALSE(demo::reloadScene(*demo, "a", "void render(float t) { int x = 1 +; }\n", error));
    EXPECT_NE(error.find("(1, "), std::string::npos) << "row and column: " << error;
    EXPECT_NE(error.find("^"), std::string::npos) << "a caret under the place: " << error;
    EXPECT_EQ(frame(6), "a.pre;a.render;a.post;") << "no init again: the old version never stopped";
    std::string speed;
    ASSERT_TRUE(host->getExternText("a", "speed", speed));
    EXPECT_EQ(speed, "2.5");
    // The failed reload leaves nothing in the host's pending extern list.
    EXPECT_TRUE(host->pendingExterns.empty());

    error.clear();
    EXPECT_FALSE(demo::reloadScene(*demo, "nosuch", "void render(float t) {}\n", error));
    EXPECT_NE(error.find("nosuch"), std::string::npos);
}

}  // namespace
