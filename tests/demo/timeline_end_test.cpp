// Where a whole-demo render stops: the latest scene end with tag overrides, none with open-ended scenes.

#include "demo/timeline_end.h"

#include "demo_fixture.h"

namespace {

class TimelineEnd : public test::DemoFixture {
protected:
    // A one-file demo with `layers`, the tags "drop" at 30 s and "early" at 2 s, every scene the same
    // scriplet.
    std::optional<float> endOf(const std::string& layers) {
        write("s.as", "void render(float t) {}\n");
        // A fresh name per description: the store keeps what it read.
        const std::string name = "main" + std::to_string(++loads) + ".demo";
        write(name, "5\n{LAYER\n" + layers + "{TIMETAGS\ndrop 30\nearly 2\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n");
        EXPECT_TRUE(demo->load(name)) << messages;
        return demo::timelineEnd(*demo);
    }
    static std::string scene(const std::string& name, const std::string& times,
                             const std::string& settings = "") {
        int count = 0;
        for (char c : settings) count += c == '\n';
        return "{SCENE\n" + name + " s.as " + times + " " + std::to_string(count) + " 0 0\n" + settings +
               "}SCENE\n";
    }
    int loads = 0;
};

TEST_F(TimelineEnd, LatestSceneEndAcrossLayers) {
    struct Case {
        const char* name;
        std::string layers;
        std::optional<float> end;
    };
    const Case cases[] = {
        {"one layer", scene("a", "0 12") + scene("b", "3 7") + "}LAYER\n", 12.0f},
        {"the latest end is on another layer",
         scene("a", "0 5") + "}LAYER\n{LAYER\n" + scene("b", "1 12.5") + "}LAYER\n", 12.5f},
        {"an open-ended scene leaves the end to the music",
         scene("a", "0 12") + scene("b", "4 -1") + "}LAYER\n", std::nullopt},
        {"no scenes", "}LAYER\n", std::nullopt},
        {"an end tag moves the end", scene("a", "0 5", "script_tag_end drop\n") + "}LAYER\n", 30.0f},
        {"a tag that would leave the scene too short does not",
         scene("a", "0 5", "script_tag_start drop\nscript_tag_end early\n") + "}LAYER\n", 5.0f},
    };
    for (const Case& c : cases) {
        const std::optional<float> end = endOf(c.layers);
        EXPECT_EQ(end.has_value(), c.end.has_value()) << c.name;
        if (end && c.end) {
            EXPECT_FLOAT_EQ(*end, *c.end) << c.name;
        }
    }
}

}  // namespace
