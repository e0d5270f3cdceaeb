/*
 * Tests that readDescriptionHeader accepts only certain leading format numbers, and that an
 * EmptyTimeline clears each frame to its clear colour on a headless device.
 */
#include "app/empty_timeline.h"

#include "headless_engine.h"

namespace app::testing {
namespace {

TEST(DescriptionHeader, AcceptsTheFormatVersionsOfTheDescriptionFormat) {
    struct Case {
        const char* text;
        bool ok;
        int version;
    };
    // 1, 5 and 6 pass even with leading spaces or line ends and with anything after them. 7, 0,
    // -3, an empty text and a text without a leading number fail and leave a message.
    const Case cases[] = {{"5\n{LAYER\n", true, 5}, {"  \r\n6 rest", true, 6}, {"1", true, 1},
                          {"7\n", false, 0},        {"0\n", false, 0},         {"-3", false, 0},
                          {"", false, 0},           {"{LAYER", false, 0}};
    for (const Case& c : cases) {
        DescriptionHeader header;
        std::string error;
        EXPECT_EQ(readDescriptionHeader(c.text, header, error), c.ok) << '"' << c.text << '"';
        if (c.ok) EXPECT_EQ(header.version, c.version);
        else EXPECT_FALSE(error.empty());
    }
}

class EmptyTimelineTest : public HeadlessEngine {};

TEST_F(EmptyTimelineTest, FramesClearToTheDemosClearColour) {
    useDevice(40, 30);
    EmptyTimeline timeline;
    timeline.setTime(1.5f);
    timeline.renderFrame();
    int width = 0, height = 0;
    for (uint32_t pixel : pixels(width, height)) ASSERT_EQ(pixel, 0xff000040u);  // opaque, blue 64
    // 200 is 0xc8, so only the red byte of the first pixel changes; alpha and blue stay as before.
    timeline.clearRed = 200;
    timeline.renderFrame();
    EXPECT_EQ(pixels(width, height)[0], 0xffc80040u);
}

}  // namespace
}  // namespace app::testing
